// Block streams must inflate exactly as zlib's uncompress takes them: the faster
// inflaters (our own, and libdeflate on the streams handed to it) answer to zlib on
// every stream shape where an inflater may differ from it.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "archiver/inflate_backend.h"
#include "archiver/strict_inflate.h"
#include "support/deflate_builder.h"

#ifdef VARNEL_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

using fixtures::TDeflateBuilder;
using fixtures::TDynamicHeader;
using Bytes = std::vector<uint8_t>;

// Complete code lengths (at most 15 bits) over count symbols, with the symbols in used
// weighted heaviest first.
Bytes CompleteLengths(size_t count, std::initializer_list<int> used) {
    std::vector<uint32_t> weights(count, 0);
    uint32_t weight = 1000;
    for (const int s : used) weights[static_cast<size_t>(s)] = weight--;
    return fixtures::CodeLengthsFor(weights, 15);
}

Bytes Text(size_t n) {
    Bytes text;
    const std::string line = "The quick brown fox jumps over the lazy dog. 0123456789\n";
    while (text.size() < n) text.insert(text.end(), line.begin(), line.end());
    text.resize(n);
    return text;
}

struct TCase {
    std::string name;
    Bytes stream;
    bool zlibTakes;          // what zlib's uncompress says, written down
    bool libdeflateTakes;    // where libdeflate alone would answer otherwise
};

// A dynamic block declaring litLenCount / distCount codes, the lengths of the symbols
// past 286 / 30 left at 0: only the declared counts differ from a sound block.
Bytes DeclaredCounts(int litLenCount, int distCount) {
    Bytes litLen = CompleteLengths(static_cast<size_t>(litLenCount), {'a', 'b', 256, 257});
    Bytes dist = CompleteLengths(static_cast<size_t>(distCount), {0, 1});
    TDeflateBuilder b;
    b.ZlibHeader().DynamicBlock(true, litLen, dist).Literal('a').Literal('b').Match(3, 2).EndOfBlock();
    return b.Adler32().Bytes();
}

// A fixed block after 60,000 bytes, with one literal/length symbol and one distance
// symbol (its extra bits 0) of the caller's choice.
Bytes FixedWith(int litLen, int dist) {
    TDeflateBuilder b;
    b.ZlibHeader().StoredBlock(false, Bytes(60000, 'w')).FixedBlock(true).Literal('x').Literal('y');
    if (litLen >= 0) b.LitLen(litLen);
    // Distances 30 and 31 have no meaning in deflate; 13 extra bits, as 28 and 29 have.
    if (dist >= 0) b.Dist(dist).Bits(0, dist < 4 ? 0 : dist < 30 ? (dist - 2) / 2 : 13);
    b.EndOfBlock();
    return b.Adler32().Bytes();
}

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    const auto add = [&](std::string name, Bytes stream, bool zlibTakes, bool libdeflateTakes) {
        cases.push_back({std::move(name), std::move(stream), zlibTakes, libdeflateTakes});
    };
    const Bytes text = Text(30000);
    {
        // Every block type, matches near and far, overlapping runs, and bytes after the end.
        TDeflateBuilder b;
        b.ZlibHeader().StoredBlock(false, text).FixedBlock(false);
        for (size_t i = 100; i < 400; ++i) b.Literal(text[i]);
        b.Match(258, 1).Match(10, 3).Match(100, 57).EndOfBlock();
        const Bytes litLen = CompleteLengths(286, {'T', 'h', 'e', ' ', 256, 257, 260, 270, 284, 285});
        const Bytes dist = CompleteLengths(30, {0, 5, 16, 29});
        b.DynamicBlock(true, litLen, dist).Literal('T').Literal('h').Literal('e').Literal(' ');
        b.Match(3, 1).Match(6, 7).Match(258, 300).Match(231, 24577).EndOfBlock();
        b.Adler32().RawBytes({1, 2, 3});
        add("every block type, with bytes after the end", b.Bytes(), true, true);
    }
    add("one sound dynamic block", DeclaredCounts(286, 30), true, true);
    add("287 literal/length codes declared", DeclaredCounts(287, 30), false, true);
    add("288 literal/length codes declared", DeclaredCounts(288, 30), false, true);
    add("31 distance codes declared", DeclaredCounts(286, 31), false, true);
    add("32 distance codes declared", DeclaredCounts(286, 32), false, true);
    add("fixed distance 29, reaching before the start", FixedWith(257, 29), false, false);
    add("fixed distance 30", FixedWith(257, 30), false, true);
    add("fixed distance 31", FixedWith(257, 31), false, true);
    add("fixed literal/length 286", FixedWith(286, 0), false, true);
    add("fixed literal/length 287", FixedWith(287, 0), false, true);
    {
        // Only an end-of-block code, one bit long: zlib's one incomplete literal code.
        Bytes litLen(257, 0);
        litLen[256] = 1;
        TDeflateBuilder b;
        b.ZlibHeader().DynamicBlock(false, litLen, Bytes(1, 0)).EndOfBlock();
        b.StoredBlock(true, {'o', 'k'});
        add("a lone one-bit end-of-block code", b.Adler32().Bytes(), true, true);
        TDeflateBuilder unused;
        unused.ZlibHeader().DynamicBlock(false, litLen, Bytes(1, 0)).Bits(1, 1);  // read as the end by some
        unused.StoredBlock(true, {'o', 'k'});
        add("the pattern of no literal/length code", unused.Adler32().Bytes(), false, true);
    }
    {
        // Literals only, with no distance code at all.
        TDeflateBuilder b;
        b.ZlibHeader().DynamicBlock(true, CompleteLengths(257, {'q', 256}), Bytes(1, 0)).Literal('q').EndOfBlock();
        add("an empty distance code", b.Adler32().Bytes(), true, true);
    }
    {
        TDeflateBuilder b;
        b.ZlibHeader().DynamicBlock(true, CompleteLengths(258, {'q', 256, 257}), Bytes(1, 0));
        b.Literal('q').LitLen(257).Bits(0, 1).EndOfBlock();
        add("a length with an empty distance code", b.Adler32().Bytes(), false, true);
    }
    {
        // One distance code of one bit: its code is taken, the other pattern is no code.
        Bytes dist(2, 0);
        dist[1] = 1;
        const Bytes litLen = CompleteLengths(258, {'q', 256, 257});
        TDeflateBuilder sound;
        sound.ZlibHeader().DynamicBlock(true, litLen, dist).Literal('q').Literal('q').Match(3, 2).EndOfBlock();
        add("a lone one-bit distance code", sound.Adler32().Bytes(), true, true);
        TDeflateBuilder unused;
        unused.ZlibHeader().DynamicBlock(true, litLen, dist).Literal('q').Literal('q').LitLen(257).Bits(1, 1);
        unused.Bits(0, 1).EndOfBlock();
        add("the pattern of no distance code", unused.Adler32().Bytes(), false, true);
    }
    {
        // Incomplete codes of more than one symbol.
        Bytes litLen = CompleteLengths(258, {'q', 256, 257});
        for (auto& l : litLen)
            if (l != 0) l = 3;
        TDeflateBuilder b;
        b.ZlibHeader().DynamicBlock(true, litLen, Bytes{1, 1}).Literal('q').EndOfBlock();
        add("an incomplete literal/length code", b.Adler32().Bytes(), false, false);
        Bytes dist{2, 2, 2};
        TDeflateBuilder d;
        d.ZlibHeader().DynamicBlock(true, CompleteLengths(258, {'q', 256, 257}), dist).Literal('q').EndOfBlock();
        add("an incomplete distance code", d.Adler32().Bytes(), false, false);
        Bytes over = CompleteLengths(258, {'q', 256, 257});
        for (auto& l : over)
            if (l != 0) l = 1;
        TDeflateBuilder o;
        o.ZlibHeader().DynamicBlock(true, over, Bytes{1, 1}).Literal('q').EndOfBlock();
        add("an over-subscribed literal/length code", o.Bytes(), false, false);
    }
    {
        // The code length code: incomplete, a repeat with nothing before it, a repeat
        // past the declared codes, and no end-of-block code.
        const Bytes litLen = CompleteLengths(257, {'q', 256});
        TDynamicHeader header = fixtures::HeaderFor(litLen, Bytes{1, 1});
        TDynamicHeader incomplete = header;
        for (auto& l : incomplete.LengthCodeLengths)
            if (l != 0 && l < 7) {
                ++l;  // one code a bit longer leaves a gap
                break;
            }
        TDeflateBuilder a;
        a.ZlibHeader().DynamicBlock(true, incomplete, litLen, Bytes{1, 1}).Literal('q').EndOfBlock();
        add("an incomplete code length code", a.Adler32().Bytes(), false, false);

        TDynamicHeader first = header;
        first.LengthCodeLengths = {};
        first.LengthCodeLengths[16] = 1;
        first.LengthCodeLengths[1] = 2;
        first.LengthCodeLengths[0] = 2;
        first.LengthCodeCount = 19;
        first.Ops = {{16, 0}, {1, 0}};
        TDeflateBuilder f;
        f.ZlibHeader().DynamicBlock(true, first, litLen, Bytes{1, 1});
        add("a repeat before any length", f.Adler32().Bytes(), false, false);

        // The last lengths written as a run of zeros longer than the codes left.
        TDynamicHeader overrun = header;
        overrun.Ops.back() = {18, 0};
        TDeflateBuilder r;
        r.ZlibHeader().DynamicBlock(true, overrun, litLen, Bytes{1, 1}).Literal('q').EndOfBlock();
        add("a repeat past the declared codes", r.Adler32().Bytes(), false, true);

        Bytes noEnd = CompleteLengths(257, {'q', 'r'});
        TDeflateBuilder e;
        e.ZlibHeader().DynamicBlock(true, noEnd, Bytes{1, 1}).Literal('q');
        add("no end-of-block code", e.Adler32().Bytes(), false, false);
    }
    {
        TDeflateBuilder near;
        near.ZlibHeader().FixedBlock(true).Literal('a').Literal('b').Match(5, 2).EndOfBlock();
        add("a match from the first byte", near.Adler32().Bytes(), true, true);
        TDeflateBuilder far;
        far.ZlibHeader().FixedBlock(true).Literal('a').Literal('b').Match(5, 3).EndOfBlock();
        add("a match from before the start", far.Adler32().Bytes(), false, false);
    }
    {
        TDeflateBuilder b;
        b.ZlibHeader().StoredBlock(true, text);
        Bytes sound = b.Adler32().Bytes();
        Bytes wrongCheck = sound;
        wrongCheck.back() ^= 1;
        add("a wrong check value", wrongCheck, false, false);
        add("the check value cut short", Bytes(sound.begin(), sound.end() - 1), false, false);
        add("a stored block cut short", Bytes(sound.begin(), sound.begin() + 200), false, false);
        TDeflateBuilder nlen;
        nlen.ZlibHeader().StoredBlock(true, {'a'}, true);
        add("a stored length without its complement", nlen.Adler32().Bytes(), false, false);
        TDeflateBuilder empty;
        empty.ZlibHeader().StoredBlock(true, {});
        add("an empty stored block", empty.Adler32().Bytes(), true, true);
        TDeflateBuilder reserved;
        reserved.ZlibHeader().BlockHeader(true, 3).Bits(0, 16);
        add("the reserved block type", reserved.Adler32().Bytes(), false, false);
    }
    {
        const auto stream = [](uint8_t cmf, uint8_t flg) {
            TDeflateBuilder b;
            b.ZlibHeaderBytes(cmf, flg).StoredBlock(true, {'h', 'i'});
            return b.Adler32().Bytes();
        };
        add("a window of 256 bytes", stream(0x08, 0x1D), true, true);
        add("a window of 64 KiB", stream(0x88, 0x1C), false, false);
        add("another method", stream(0x77, 0x85), false, false);
        add("a wrong header check", stream(0x78, 0x9D), false, false);
        TDeflateBuilder dict;
        dict.ZlibHeader(0x78, 2, true).RawBytes({0, 0, 0, 1}).StoredBlock(true, {'h'});
        add("a preset dictionary", dict.Adler32().Bytes(), false, false);
    }
    {
        // A fixed block whose symbols run on past the data.
        TDeflateBuilder b;
        b.ZlibHeader().FixedBlock(true);
        for (int i = 0; i < 40; ++i) b.Literal('z');
        add("a block cut short", b.Bytes(), false, false);
    }
    return cases;
}

struct TResult {
    bool taken = false;
    Bytes out;
};

template <class Inflate>
TResult InflateInto(Inflate&& inflate, const Bytes& stream, int32_t room) {
    TResult result;
    Bytes dest(static_cast<size_t>(room) + 16, 0xA5);
    int32_t size = room;
    result.taken = inflate(dest.data(), size, stream.data(), static_cast<int32_t>(stream.size()));
    for (size_t i = static_cast<size_t>(room); i < dest.size(); ++i) EXPECT_EQ(dest[i], 0xA5) << "written past the room";
    if (result.taken) result.out.assign(dest.begin(), dest.begin() + size);
    return result;
}

bool Strict(uint8_t* dest, int32_t& size, const uint8_t* src, int32_t srcSize) {
    size_t produced = 0;
    if (!InflateAsZlib(src, static_cast<size_t>(srcSize), dest, static_cast<size_t>(size), produced)) return false;
    size = static_cast<int32_t>(produced);
    return true;
}

TEST(StrictInflate, TakesAndRefusesWhatZlibDoes) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.stream.empty());
        const TResult wide = InflateInto(InflateBlockStreamWithZlib, c.stream, 1 << 16);
        EXPECT_EQ(wide.taken, c.zlibTakes);
        // The room exactly, a byte more, a byte short, and far more.
        std::vector<int32_t> rooms = {1 << 16};
        if (wide.taken) {
            const auto exact = static_cast<int32_t>(wide.out.size());
            rooms.insert(rooms.end(), {exact, exact + 1});
            if (exact > 1) rooms.push_back(exact - 1);
        }
        for (const int32_t room : rooms) {
            SCOPED_TRACE("room " + std::to_string(room));
            const TResult zlib = InflateInto(InflateBlockStreamWithZlib, c.stream, room);
            const TResult strict = InflateInto(Strict, c.stream, room);
            const TResult block = InflateInto(InflateBlockStream, c.stream, room);
            EXPECT_EQ(strict.taken, zlib.taken);
            EXPECT_EQ(strict.out, zlib.out);
            EXPECT_EQ(block.taken, zlib.taken);
            EXPECT_EQ(block.out, zlib.out);
        }
#ifdef VARNEL_LIBDEFLATE
        // Where libdeflate alone would take what zlib refuses, this table shows it: its
        // deflate reader on the stream after the header (the check value the builder
        // writes is of what a sound reader produces, so it is left out).
        Bytes out(1 << 16);
        size_t used = 0;
        size_t produced = 0;
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        const bool libdeflateTakes =
            libdeflate_deflate_decompress_ex(d, c.stream.data() + 2, c.stream.size() - 2, out.data(), out.size(), &used,
                                             &produced) == LIBDEFLATE_SUCCESS;
        libdeflate_free_decompressor(d);
        if (c.libdeflateTakes != c.zlibTakes) {
            EXPECT_EQ(libdeflateTakes, c.libdeflateTakes);
        }
#endif
    }
}

TEST(StrictInflate, OneCompleteBlockIsTheOnlyShapeLeftToLibdeflate) {
    EXPECT_TRUE(OneCompleteBlock(DeclaredCounts(286, 30).data(), DeclaredCounts(286, 30).size()));
    EXPECT_FALSE(OneCompleteBlock(DeclaredCounts(287, 30).data(), DeclaredCounts(287, 30).size()));
    EXPECT_FALSE(OneCompleteBlock(DeclaredCounts(286, 31).data(), DeclaredCounts(286, 31).size()));
    const Bytes fixed = FixedWith(257, 30);
    EXPECT_FALSE(OneCompleteBlock(fixed.data(), fixed.size()));
    // A block that is not final, however sound.
    const Bytes text = Text(70000);
    Bytes packed(compressBound(text.size()));
    uLongf size = packed.size();
    ASSERT_EQ(compress2(packed.data(), &size, text.data(), text.size(), 1), Z_OK);
    packed.resize(size);
    // zlib at level 1 makes a first block that is not the last for this much text.
    if ((packed[2] & 1) == 0) {
        EXPECT_FALSE(OneCompleteBlock(packed.data(), packed.size()));
    }
}

// Streams of real compressors, of many blocks, at every level, inflate to their input.
TEST(StrictInflate, InflatesWhatCompressorsMake) {
    Bytes data = Text(200000);
    uint32_t seed = 7;
    for (size_t i = 0; i < data.size(); i += 7) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 3 == 0) data[i] = static_cast<uint8_t>(seed >> 24);
    }
    for (int level = 0; level <= 9; ++level) {
        SCOPED_TRACE(level);
        Bytes packed(compressBound(data.size()));
        uLongf size = packed.size();
        ASSERT_EQ(compress2(packed.data(), &size, data.data(), data.size(), level), Z_OK);
        packed.resize(size);
        Bytes out(data.size());
        size_t produced = 0;
        ASSERT_TRUE(InflateAsZlib(packed.data(), packed.size(), out.data(), out.size(), produced));
        EXPECT_EQ(produced, data.size());
        EXPECT_EQ(out, data);
    }
}

}  // namespace
