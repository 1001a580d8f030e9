#include "archiver/strict_inflate.h"

#include <zlib.h>

#include <array>
#include <cstring>

#ifdef VARNEL_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace {

constexpr int kMaxBits = 15;
constexpr int kLitLenCodes = 288;
constexpr int kDistCodes = 32;
// zlib refuses declared counts beyond the codes that have a meaning.
constexpr int kLegalLitLenCodes = 286;
constexpr int kLegalDistCodes = 30;
// Reading on past the data gives zero bits, a few bytes' worth, so that the loops
// need not test the end; a stream that uses any of them is refused.
constexpr size_t kSpareBytes = 16;

constexpr size_t kHeaderBytes = 2;
constexpr size_t kCheckBytes = 4;

// Lengths and distances: the base of each symbol and the extra bits added to it.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The two bytes before the deflate stream, as zlib reads them: deflate, a window of at
// most 32 KiB, the header's check, no preset dictionary.
bool HeaderAsZlib(const uint8_t* src) {
    const unsigned method = src[0] & 0x0Fu;
    const unsigned window = src[0] >> 4;
    const bool dictionary = (src[1] & 0x20) != 0;
    return method == 8 && window <= 7 && (src[0] << 8 | src[1]) % 31 == 0 && !dictionary;
}

uint32_t Adler32(const uint8_t* data, size_t size) {
#ifdef VARNEL_LIBDEFLATE
    return libdeflate_adler32(1, data, size);
#else
    uLong value = adler32(0, nullptr, 0);
    // zlib's lengths are 32 bits wide.
    for (size_t done = 0; done < size;) {
        const auto piece = static_cast<uInt>(size - done < 0x40000000u ? size - done : 0x40000000u);
        value = adler32(value, data + done, piece);
        done += piece;
    }
    return static_cast<uint32_t>(value);
#endif
}

class TBits {
public:
    TBits(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // At least 57 bits in hand afterwards: a code, its extra bits, a distance code and
    // its extra bits together take at most 48.
    void Fill() {
        if (next_ + 8 <= size_) {
            uint64_t word;
            std::memcpy(&word, data_ + next_, 8);
            bits_ |= word << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            if (next_ < size_)
                bits_ |= static_cast<uint64_t>(data_[next_]) << count_;
            else
                ++spare_;
            ++next_;
            count_ += 8;
        }
    }

    uint64_t Peek() const { return bits_; }
    void Drop(int n) {
        bits_ >>= n & 63;
        count_ -= n;
    }
    uint32_t Take(int n) {
        const auto value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
        Drop(n);
        return value;
    }
    // Bits read that were not in the data: the walk ran off its end.
    bool Overrun() const { return next_ > size_ && (next_ - size_) * 8 > static_cast<size_t>(count_); }
    bool Stranded() const { return spare_ > kSpareBytes; }

    void AlignToByte() { Drop(count_ & 7); }
    // After AlignToByte: whole bytes in hand go back so that a stored block's bytes
    // can be passed over directly.
    void Rewind() {
        next_ -= static_cast<size_t>(count_ / 8);
        bits_ = 0;
        count_ = 0;
    }
    void Skip(size_t bytes) { next_ += bytes; }
    size_t Left() const { return next_ <= size_ ? size_ - next_ : 0; }
    const uint8_t* At() const { return data_ + next_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;
    size_t spare_ = 0;
};

// What a decoded symbol means, packed so that one look gives everything: bits 0-5 all
// the bits the symbol takes with its extra bits (so that the entry itself is the count
// to shift by), 6-9 the code's own length, 10-13 the number of extra bits, 14-15 the
// kind, 16-31 the base (a literal's byte, a length's or a distance's least value, a
// code length). 0 is no entry: a pattern of no code, which is of no kind.
enum TKind : uint32_t { kNone = 0, kValue = 1, kLength = 2, kEnd = 3 };

constexpr uint32_t Meaning(TKind kind, uint32_t base, uint32_t extra) { return base << 16 | kind << 14 | extra << 10; }
constexpr uint32_t WithCodeLength(uint32_t meaning, uint32_t length) {
    // A symbol of no meaning stays no entry: it is refused as a pattern of no code is.
    if (meaning == 0) return 0;
    return meaning | length << 6 | (length + ((meaning >> 10) & 15));
}
constexpr int EntryBits(uint32_t entry) { return static_cast<int>(entry & 63); }
constexpr TKind EntryKind(uint32_t entry) { return static_cast<TKind>(entry >> 14 & 3); }
// The base plus the extra bits, from the bits as they were before the entry's were dropped.
constexpr uint32_t EntryValue(uint32_t entry, uint64_t before) {
    const uint32_t extra = (entry >> 10) & 15;
    return (entry >> 16) + static_cast<uint32_t>((before >> ((entry >> 6) & 15)) & ((uint64_t{1} << extra) - 1));
}

struct TMeanings {
    std::array<uint32_t, kLitLenCodes> litLen{};
    std::array<uint32_t, kDistCodes> dist{};
    std::array<uint32_t, kLitLenCodes> plain{};  // code lengths: the symbol itself
    constexpr TMeanings() {
        for (uint32_t s = 0; s < kLitLenCodes; ++s) {
            plain[s] = Meaning(kValue, s, 0);
            if (s < 256)
                litLen[s] = Meaning(kValue, s, 0);
            else if (s == 256)
                litLen[s] = Meaning(kEnd, 0, 0);
            else if (s - 257 < kLengthBase.size())
                litLen[s] = Meaning(kLength, kLengthBase[s - 257], kLengthExtra[s - 257]);
            else
                litLen[s] = 0;  // 286 and 287: zlib gives them no meaning
        }
        for (uint32_t s = 0; s < kDistCodes; ++s)
            dist[s] = s < kDistBase.size() ? Meaning(kValue, kDistBase[s], kDistExtra[s]) : 0;  // 30, 31 as well
    }
};

constexpr TMeanings kMeanings;

// Every byte with its bits in the opposite order.
constexpr std::array<uint8_t, 256> kReversedBytes = [] {
    std::array<uint8_t, 256> reversed{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i)
            if (b & (1u << i)) reversed[b] |= static_cast<uint8_t>(0x80u >> i);
    return reversed;
}();

// How a code's lengths fill the space of codes.
enum class TShape { Complete, Incomplete, Oversubscribed, Empty, SingleOfOne };

using TLengthCounts = std::array<uint16_t, kMaxBits + 1>;

// How the n lengths fill the space of codes; count: the codes of each length.
TShape ShapeOf(const uint8_t* lengths, int n, TLengthCounts& count) {
    count.fill(0);
    for (int s = 0; s < n; ++s) ++count[lengths[s]];
    count[0] = 0;
    int left = 1;
    int used = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= count[len];
        used += count[len];
        if (left < 0) return TShape::Oversubscribed;
    }
    if (left == 0) return TShape::Complete;
    if (used == 0) return TShape::Empty;
    if (used == 1 && count[1] == 1) return TShape::SingleOfOne;
    return TShape::Incomplete;
}

// A canonical Huffman code (RFC 1951, 3.2.2) with a one-look table for codes of up to
// kTableBits bits.
template <int kTableBits>
class TCode {
public:
    // meanings: what each of the n symbols stands for.
    TShape Build(const uint8_t* lengths, int n, const uint32_t* meanings) {
        const TShape shape = ShapeOf(lengths, n, count_);
        if (shape == TShape::Oversubscribed) return shape;
        const auto& count = count_;
        // Entries in code order, for codes longer than one look.
        std::array<uint16_t, kMaxBits + 2> offset{};
        for (int len = 1; len <= kMaxBits; ++len) offset[len + 1] = offset[len] + count[len];
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) sorted_[offset[lengths[s]]++] = WithCodeLength(meanings[s], lengths[s]);

        // The table is built a length at a time, short codes first. The table of
        // len - 1 bits is doubled into one of len bits (a code of fewer bits fills
        // every entry that begins with its bits), then the codes of len bits are
        // written at their bit-reversed values. A pattern that begins no code of up to
        // kTableBits bits (a gap of an incomplete code, or the head of longer codes)
        // keeps the none it started with.
        table_[0] = 0;
        table_[1] = 0;
        uint32_t code = 0;
        for (int len = 1; len <= kTableBits; ++len) {
            const uint32_t half = 1u << (len - 1);
            if (len > 1) std::memcpy(&table_[half], &table_[0], half * sizeof(table_[0]));
            code = (code + count[len - 1]) << 1;
            const uint32_t* entry = &sorted_[offset[len] - count[len]];
            for (uint32_t k = 0; k < count[len]; ++k) table_[Reverse(code + k, len)] = entry[k];
        }
        return shape;
    }

    // The entry of the code at the head of bits, or 0 for a bit pattern that is no
    // code's. Nothing is dropped.
    uint32_t Look(uint64_t bits) const {
        const uint32_t entry = table_[bits & ((1u << kTableBits) - 1)];
        return entry != 0 ? entry : LookLong(bits);
    }

    // A code length code's symbol (no extra bits), or -1.
    int DecodePlain(TBits& bits) const {
        const uint32_t entry = Look(bits.Peek());
        if (entry == 0) return -1;
        bits.Drop(EntryBits(entry));
        return static_cast<int>(entry >> 16);
    }

private:
    // The len low bits of code, last first.
    static uint32_t Reverse(uint32_t code, int len) {
        return (uint32_t{kReversedBytes[code & 0xFF]} << 8 | kReversedBytes[(code >> 8) & 0xFF]) >> (16 - len);
    }

    // Bit by bit through the lengths, as the code is defined.
    uint32_t LookLong(uint64_t bits) const {
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>((bits >> (len - 1)) & 1);
            const int count = count_[len];
            if (code - first < count) return sorted_[static_cast<size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return 0;
    }

    // Written by Build before any look; not cleared where Build writes them all.
    std::array<uint32_t, 1u << kTableBits> table_;
    TLengthCounts count_{};
    std::array<uint32_t, kLitLenCodes> sorted_;
};

// Literal/length codes are many and long; distance codes are few and short.
using TLitLenCode = TCode<11>;
using TDistCode = TCode<8>;

// zlib takes a code for literals and lengths that is complete or a single code of one
// bit, one for distances that is that or empty (a block of literals only).
bool LitLenShapeTaken(TShape shape) {
    return shape == TShape::Complete || shape == TShape::SingleOfOne;
}
bool DistShapeTaken(TShape shape) { return LitLenShapeTaken(shape) || shape == TShape::Empty; }

// The codes of one Huffman block.
struct THuffmanCodes {
    TLitLenCode litLen;
    TDistCode dist;
};

THuffmanCodes MakeFixedCodes() {
    THuffmanCodes codes;
    std::array<uint8_t, kLitLenCodes> lengths{};
    for (int s = 0; s < kLitLenCodes; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    codes.litLen.Build(lengths.data(), kLitLenCodes, kMeanings.litLen.data());
    lengths.fill(5);
    codes.dist.Build(lengths.data(), kDistCodes, kMeanings.dist.data());
    return codes;
}

const THuffmanCodes& FixedCodes() {
    static const THuffmanCodes codes = MakeFixedCodes();
    return codes;
}

// A match of length bytes from distance bytes back, which fits the room. Whole words
// while the source stays a word behind and the room allows a word past the match
// (later output writes over it); else byte by byte, as overlapping matches repeat.
inline void CopyMatch(uint8_t* out, size_t distance, size_t length, const uint8_t* end) {
    const uint8_t* from = out - distance;
    if (distance >= 8 && static_cast<size_t>(end - out) >= length + 8) {
        uint8_t* const stop = out + length;
        do {
            std::memcpy(out, from, 8);
            out += 8;
            from += 8;
        } while (out < stop);
        return;
    }
    if (distance == 1) {
        std::memset(out, *from, length);
        return;
    }
    while (length-- > 0) *out++ = *from++;
}

// The symbols of one Huffman block up to its end-of-block code, written at out (which
// moves on) between begin and end. Refused: symbols that zlib has no meaning for
// (literal/length 286 and 287, distances 30 and 31, which only the fixed codes can
// give), bit patterns of no code, distances before begin, output beyond end.
bool InflateSymbols(TBits& input, const THuffmanCodes& codes, const uint8_t* begin, uint8_t*& at, const uint8_t* end) {
    const TLitLenCode& litLen = codes.litLen;
    const TDistCode& dist = codes.dist;
    TBits bits = input;  // kept in registers for the loop
    uint8_t* out = at;
    bool ended = false;
    for (;;) {
        bits.Fill();
        if (bits.Stranded()) break;
        uint64_t before = bits.Peek();
        uint32_t entry = litLen.Look(before);
        bits.Drop(EntryBits(entry));
        if (EntryKind(entry) == kValue) {
            // Most symbols are literals, and three take at most 45 of the bits in hand.
            if (out == end) break;
            *out++ = static_cast<uint8_t>(entry >> 16);
            before = bits.Peek();
            entry = litLen.Look(before);
            bits.Drop(EntryBits(entry));
            if (EntryKind(entry) == kValue) {
                if (out == end) break;
                *out++ = static_cast<uint8_t>(entry >> 16);
                before = bits.Peek();
                entry = litLen.Look(before);
                bits.Drop(EntryBits(entry));
                if (EntryKind(entry) == kValue) {
                    if (out == end) break;
                    *out++ = static_cast<uint8_t>(entry >> 16);
                    continue;
                }
            }
            // The length's extra bits came with its code; the distance's may not be in hand.
            bits.Fill();
        }
        if (EntryKind(entry) != kLength) {
            ended = EntryKind(entry) == kEnd;
            break;
        }
        const size_t length = EntryValue(entry, before);
        before = bits.Peek();
        entry = dist.Look(before);
        if (EntryKind(entry) != kValue) break;
        bits.Drop(EntryBits(entry));
        const size_t distance = EntryValue(entry, before);
        if (distance > static_cast<size_t>(out - begin) || length > static_cast<size_t>(end - out)) break;
        CopyMatch(out, distance, length, end);
        out += length;
    }
    input = bits;
    at = out;
    return ended;
}

// The order in which the code length code's lengths are stored.
constexpr std::array<uint8_t, 19> kLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A dynamic block's header, as zlib's inflate reads it.
// Without codes, only the codes' shapes are looked at. complete: both codes are.
bool ReadDynamicHeader(TBits& bits, THuffmanCodes* codes, bool& complete) {
    bits.Fill();
    const int litLenCount = 257 + static_cast<int>(bits.Take(5));
    const int distCount = 1 + static_cast<int>(bits.Take(5));
    const int lengthCount = 4 + static_cast<int>(bits.Take(4));
    if (litLenCount > kLegalLitLenCodes || distCount > kLegalDistCodes) return false;

    std::array<uint8_t, 19> lengthLengths{};
    for (int i = 0; i < lengthCount; ++i) {
        bits.Fill();
        lengthLengths[kLengthOrder[static_cast<size_t>(i)]] = static_cast<uint8_t>(bits.Take(3));
    }
    TCode<7> lengthCode;
    if (lengthCode.Build(lengthLengths.data(), 19, kMeanings.plain.data()) != TShape::Complete) return false;

    std::array<uint8_t, kLitLenCodes + kDistCodes> lengths{};
    const int total = litLenCount + distCount;
    for (int have = 0; have < total;) {
        bits.Fill();
        if (bits.Stranded()) return false;
        const int symbol = lengthCode.DecodePlain(bits);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[static_cast<size_t>(have++)] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            if (have == 0) return false;
            value = lengths[static_cast<size_t>(have - 1)];
            repeat = 3 + static_cast<int>(bits.Take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(bits.Take(3));
        } else {
            repeat = 11 + static_cast<int>(bits.Take(7));
        }
        if (have + repeat > total) return false;
        while (repeat-- > 0) lengths[static_cast<size_t>(have++)] = value;
    }
    if (lengths[256] == 0) return false;  // a block that could never end

    TLengthCounts count;
    const TShape litLenShape = codes ? codes->litLen.Build(lengths.data(), litLenCount, kMeanings.litLen.data())
                                     : ShapeOf(lengths.data(), litLenCount, count);
    if (!LitLenShapeTaken(litLenShape)) return false;
    const TShape distShape = codes ? codes->dist.Build(lengths.data() + litLenCount, distCount, kMeanings.dist.data())
                                   : ShapeOf(lengths.data() + litLenCount, distCount, count);
    if (!DistShapeTaken(distShape)) return false;
    complete = litLenShape == TShape::Complete && distShape == TShape::Complete;
    return true;
}

}  // namespace

bool InflateAsZlib(const uint8_t* src, size_t size, uint8_t* dest, size_t room, size_t& produced) {
    if (size < kHeaderBytes || !HeaderAsZlib(src)) return false;
    TBits bits(src + kHeaderBytes, size - kHeaderBytes);
    uint8_t* out = dest;
    const uint8_t* const end = dest + room;
    THuffmanCodes dynamic;
    for (bool final = false; !final;) {
        bits.Fill();
        final = bits.Take(1) != 0;
        const uint32_t type = bits.Take(2);
        if (type == 0) {
            bits.AlignToByte();
            bits.Rewind();
            if (bits.Left() < 4) return false;
            const uint8_t* head = bits.At();
            const uint32_t length = head[0] | head[1] << 8;
            const uint32_t complement = head[2] | head[3] << 8;
            if (length != (~complement & 0xFFFF)) return false;
            bits.Skip(4);
            if (bits.Left() < length || length > static_cast<size_t>(end - out)) return false;
            if (length > 0) std::memcpy(out, bits.At(), length);
            out += length;
            bits.Skip(length);
        } else if (type == 1) {
            if (!InflateSymbols(bits, FixedCodes(), dest, out, end)) return false;
        } else if (type == 2) {
            bool complete = false;
            if (!ReadDynamicHeader(bits, &dynamic, complete)) return false;
            if (!InflateSymbols(bits, dynamic, dest, out, end)) return false;
        } else {
            return false;
        }
        if (bits.Overrun()) return false;
    }
    bits.AlignToByte();
    bits.Rewind();
    if (bits.Left() < kCheckBytes) return false;
    const uint8_t* check = bits.At();
    const uint32_t stored = uint32_t{check[0]} << 24 | uint32_t{check[1]} << 16 | uint32_t{check[2]} << 8 | check[3];
    produced = static_cast<size_t>(out - dest);
    return Adler32(dest, produced) == stored;
}

bool OneCompleteBlock(const uint8_t* src, size_t size) {
    if (size < kHeaderBytes || !HeaderAsZlib(src)) return false;
    TBits bits(src + kHeaderBytes, size - kHeaderBytes);
    bits.Fill();
    const bool final = bits.Take(1) != 0;
    if (!final || bits.Take(2) != 2) return false;
    bool complete = false;
    return ReadDynamicHeader(bits, nullptr, complete) && !bits.Overrun() && complete;
}
