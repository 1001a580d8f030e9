// Throughput of the block check over block-sized buffers: it runs over every byte
// that extraction reads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "archiver/support/checksum.h"

namespace {

void BM_BlockChecksum(benchmark::State& state) {
    std::vector<uint8_t> block(static_cast<size_t>(state.range(0)));
    std::mt19937 random(1);
    for (auto& b : block) b = static_cast<uint8_t>(random());
    for (auto _ : state) {
        uint32_t value = ~BlockChecksum(0xFFFFFFFFu, block.data(), static_cast<int32_t>(block.size()));
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
}  // namespace

BENCHMARK(BM_BlockChecksum)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20);

