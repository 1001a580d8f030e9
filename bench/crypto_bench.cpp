// What deciphering an encrypted archive costs: the key schedule runs once per
// archive block, then every 8-byte unit is one ECB call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "crypto/blowfish.h"

namespace {

TBlowFish& ByteArrayCipher(TBlowFish& c) {
    c.SetKey("a key text of reasonable length");
    c.InputType = TSourceType::SourceByteArray;
    c.CipherMode = TCipherMode::ECBMode;
    return c;
}

// One chain start over a single unit: dominated by the 521 encipherments.
void BM_BlowFishKeySchedule(benchmark::State& state) {
    TBlowFish c(nullptr);
    ByteArrayCipher(c);
    uint8_t unit[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        c.InputLength = 8;
        c.InputPointer = unit;
        c.OutputPointer = unit;
        c.Decrypt(false);
        benchmark::DoNotOptimize(unit);
    }
}
BENCHMARK(BM_BlowFishKeySchedule);

// The extractor's pattern over one block of the given size: a chain start, then
// one call per 8-byte unit.
void BM_BlowFishDecipherBlockInUnits(benchmark::State& state) {
    TBlowFish c(nullptr);
    ByteArrayCipher(c);
    std::vector<uint8_t> block(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        for (size_t done = 0; done < block.size(); done += 8) {
            c.InputLength = 8;
            c.InputPointer = block.data() + done;
            c.OutputPointer = block.data() + done;
            c.Decrypt(done != 0);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BlowFishDecipherBlockInUnits)->Arg(4096)->Arg(65536);

// Raw ECB throughput once the schedule exists: whole work buffers per call.
void BM_BlowFishEcbDecipher(benchmark::State& state) {
    TBlowFish c(nullptr);
    ByteArrayCipher(c);
    std::vector<uint8_t> data(TCrypto::MaxInputLength, 0xA5);
    c.InputLength = 8;
    c.InputPointer = data.data();
    c.OutputPointer = data.data();
    c.Decrypt(false);
    for (auto _ : state) {
        c.InputLength = TCrypto::MaxInputLength;
        c.InputPointer = data.data();
        c.OutputPointer = data.data();
        c.Decrypt(true);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TCrypto::MaxInputLength);
}
BENCHMARK(BM_BlowFishEcbDecipher);

}  // namespace
