// The stages every block of an extraction passes, one at a time: reading it from the
// archive, its check value, inflating it, writing it. Inflating is measured on a block
// of text (one deflate block) and on a mixed block (several). Deciphering is measured in
// crypto_bench.cpp. Blocks are 64 KiB of text-like bytes, as most archives hold.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archiver/inflate_backend.h"
#include "archiver/strict_inflate.h"
#include "archiver/support/checksum.h"
#include "platform/read_ahead_stream.h"
#include "platform/stream.h"

namespace {

constexpr int32_t kBlock = 65536;

std::vector<uint8_t> TextBlock() {
    std::string text;
    for (int i = 0; text.size() < kBlock; ++i)
        text += "<p class=\"topic\">The editor " + std::to_string(i * 7919 % 1000) + " keeps the page.</p>\n";
    return std::vector<uint8_t>(text.begin(), text.begin() + kBlock);
}

// Text with runs of bytes that do not repeat, as program files are: zlib makes streams
// of several blocks of it, where text alone fits one.
std::vector<uint8_t> MixedBlock() {
    auto block = TextBlock();
    uint32_t seed = 1;
    for (size_t i = 0; i < block.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        if ((i / 4096) % 2 == 1) block[i] = static_cast<uint8_t>(seed >> 24);
    }
    return block;
}

// Argument 0: text, 1: mixed.
std::vector<uint8_t> BlockOfKind(const benchmark::State& state) { return state.range(0) == 0 ? TextBlock() : MixedBlock(); }

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> out(compressBound(plain.size()));
    uLongf size = out.size();
    compress2(out.data(), &size, plain.data(), plain.size(), 6);
    out.resize(size);
    return out;
}

std::string ScratchFile(const char* name) { return std::string("Z:\\tmp\\varnel-bench-") + name; }

void BM_CheckValueOneBlock(benchmark::State& state) {
    const auto block = TextBlock();
    for (auto _ : state) benchmark::DoNotOptimize(BlockChecksum(0xFFFFFFFFu, block.data(), kBlock));
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_CheckValueOneBlock);

void BM_CheckValueFourBlocksSideBySide(benchmark::State& state) {
    const auto block = TextBlock();
    const uint8_t* data[4] = {block.data(), block.data(), block.data(), block.data()};
    const int32_t lengths[4] = {kBlock, kBlock, kBlock, kBlock};
    for (auto _ : state) {
        uint32_t values[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        BlockChecksums(4, data, lengths, values);
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(state.iterations() * 4 * kBlock);
}
BENCHMARK(BM_CheckValueFourBlocksSideBySide);

void BM_CheckValueEightBlocksSideBySide(benchmark::State& state) {
    const auto block = TextBlock();
    const uint8_t* data[8];
    int32_t lengths[8];
    for (int i = 0; i < 8; ++i) {
        data[i] = block.data();
        lengths[i] = kBlock;
    }
    for (auto _ : state) {
        uint32_t values[8];
        for (auto& v : values) v = 0xFFFFFFFFu;
        BlockChecksums(8, data, lengths, values);
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(state.iterations() * 8 * kBlock);
}
BENCHMARK(BM_CheckValueEightBlocksSideBySide);

void BM_InflateZlib(benchmark::State& state) {
    const auto plain = BlockOfKind(state);
    const auto packed = Deflated(plain);
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state) {
        uLongf size = kBlock;
        benchmark::DoNotOptimize(uncompress(out.data(), &size, packed.data(), packed.size()));
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_InflateZlib)->Arg(0)->Arg(1);

// Our own inflater, which takes exactly what zlib takes.
void BM_InflateStrict(benchmark::State& state) {
    const auto plain = BlockOfKind(state);
    const auto packed = Deflated(plain);
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state) {
        size_t produced = 0;
        benchmark::DoNotOptimize(InflateAsZlib(packed.data(), packed.size(), out.data(), kBlock, produced));
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_InflateStrict)->Arg(0)->Arg(1);

// What the extractor calls: libdeflate for a stream of one complete block, else ours.
void BM_InflateBlockStream(benchmark::State& state) {
    const auto plain = BlockOfKind(state);
    const auto packed = Deflated(plain);
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state) {
        int32_t size = kBlock;
        benchmark::DoNotOptimize(InflateBlockStream(out.data(), size, packed.data(), static_cast<int32_t>(packed.size())));
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_InflateBlockStream)->Arg(0)->Arg(1);

void BM_InflateLibdeflate(benchmark::State& state) {
    const auto plain = BlockOfKind(state);
    const auto packed = Deflated(plain);
    std::vector<uint8_t> out(kBlock);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        size_t in = 0, produced = 0;
        benchmark::DoNotOptimize(
            libdeflate_zlib_decompress_ex(d, packed.data(), packed.size(), out.data(), kBlock, &in, &produced));
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_InflateLibdeflate)->Arg(0)->Arg(1);

void BM_DeflateZlibLevel6(benchmark::State& state) {
    const auto plain = TextBlock();
    std::vector<uint8_t> out(compressBound(kBlock));
    for (auto _ : state) {
        uLongf size = out.size();
        benchmark::DoNotOptimize(compress2(out.data(), &size, plain.data(), kBlock, 6));
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DeflateZlibLevel6);

void BM_DeflateLibdeflateLevel6(benchmark::State& state) {
    const auto plain = TextBlock();
    std::vector<uint8_t> out(compressBound(kBlock));
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    for (auto _ : state)
        benchmark::DoNotOptimize(libdeflate_zlib_compress(c, plain.data(), kBlock, out.data(), out.size()));
    libdeflate_free_compressor(c);
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DeflateLibdeflateLevel6);

// Reading an archive the way the engine does: a block head (two integers), then the
// block's bytes; plain file stream against the one that reads ahead.
template <class Stream>
void ReadBlocks(benchmark::State& state) {
    const std::string name = ScratchFile("read.bin");
    const int32_t stored = static_cast<int32_t>(state.range(0));
    {
        TFileStream f(name, fmCreate);
        std::vector<uint8_t> block(static_cast<size_t>(stored) + 8, 0x41);
        for (int i = 0; i < 256; ++i) f.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(stored));
    for (auto _ : state) {
        Stream f(name, fmOpenRead | fmShareDenyWrite);
        int32_t head[2];
        for (int i = 0; i < 256; ++i) {
            f.ReadBuffer(&head[0], 4);
            f.ReadBuffer(&head[1], 4);
            f.ReadBuffer(buffer.data(), stored);
        }
    }
    state.SetBytesProcessed(state.iterations() * 256 * (stored + 8));
    std::remove("/tmp/varnel-bench-read.bin");
}
void BM_ReadBlocksPlain(benchmark::State& state) { ReadBlocks<TFileStream>(state); }
void BM_ReadBlocksReadAhead(benchmark::State& state) { ReadBlocks<TReadAheadFileStream>(state); }
BENCHMARK(BM_ReadBlocksPlain)->Arg(200)->Arg(20000);
BENCHMARK(BM_ReadBlocksReadAhead)->Arg(200)->Arg(20000);

// Writing the blocks of one file of 1 MiB: the cost a destination pays per byte.
void BM_WriteFile(benchmark::State& state) {
    const auto block = TextBlock();
    const std::string name = ScratchFile("write.bin");
    for (auto _ : state) {
        TFileStream f(name, fmCreate);
        for (int i = 0; i < 16; ++i) f.WriteBuffer(block.data(), kBlock);
    }
    state.SetBytesProcessed(state.iterations() * 16 * kBlock);
    std::remove("/tmp/varnel-bench-write.bin");
}
BENCHMARK(BM_WriteFile);

}  // namespace
