/*
 * Assembles deflate and zlib streams bit by bit, so that tests can feed an inflater exact input,
 * malformed input included. A block call writes the block's header and sets the code tables that
 * LitLen, Dist, Literal and Match then use; the end-of-block symbol 256 is written by the caller
 * through LitLen. Everything passes through Bits or RawBytes into Bytes_, while Output_ follows
 * the data a decoder should produce and feeds the Adler-32 trailer. CodeLengthsFor,
 * CanonicalCodes, RunLengthOps and HeaderFor derive the tables for dynamic blocks. Need throws
 * std::invalid_argument where a request cannot be encoded.
 */
#include "support/deflate_builder.h"

#include <algorithm>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <string>

namespace fixtures {

namespace {

// The index is the symbol minus 257. Length 258 has an entry of its own without extra bits,
// although 227 plus five extra bits would reach it too.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void Need(bool condition, const char* what) {
    if (!condition) throw std::invalid_argument(std::string("deflate builder: ") + what);
}

}  // namespace

// Codes of one length are consecutive in symbol order, and each length starts at twice the value
// following the last shorter code. Lengths {2, 1, 3, 3} give the codes 10, 0, 110 and 111 in
// binary. Length 0 means no code and leaves 0 in the result. Sets that are incomplete or
// over-subscribed are not refused.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    std::array<uint32_t, 17> count{};
    for (const uint8_t l : lengths) {
        Need(l <= 16, "code length over 16");
        // Unused symbols must stay out of count[0], or the first code would not start at 0.
        if (l) ++count[l];
    }
    std::array<uint32_t, 17> next{};
    uint32_t code = 0;
    for (int bits = 1; bits <= 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// Returns one code length per weight, 0 for weight 0. Huffman lengths are used if they fit
// maxLength, otherwise a flat code that ignores most of the weighting.
std::vector<uint8_t> CodeLengthsFor(const std::vector<uint32_t>& weights, int maxLength) {
    std::vector<uint8_t> lengths(weights.size(), 0);
    std::vector<size_t> used;
    for (size_t s = 0; s < weights.size(); ++s)
        if (weights[s]) used.push_back(s);
    if (used.empty()) return lengths;
    // A lone symbol would be its own root at depth 0, which means unused, so it gets one bit.
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return lengths;
    }
    // Huffman's merging, keeping each node's parent to read the depths back.
    struct TNode {
        uint64_t Weight;
        size_t Index;
        // Equal weights are ordered by index, which makes the lengths the same on every run and
        // standard library.
        bool operator>(const TNode& o) const { return Weight != o.Weight ? Weight > o.Weight : Index > o.Index; }
    };
    // With n leaves the merging makes n - 1 further nodes, so 2n places are enough.
    std::vector<size_t> parent(used.size() * 2, 0);
    std::priority_queue<TNode, std::vector<TNode>, std::greater<>> queue;
    for (size_t i = 0; i < used.size(); ++i) queue.push({weights[used[i]], i});
    size_t nextIndex = used.size();
    while (queue.size() > 1) {
        const TNode a = queue.top();
        queue.pop();
        const TNode b = queue.top();
        queue.pop();
        parent[a.Index] = parent[b.Index] = nextIndex;
        queue.push({a.Weight + b.Weight, nextIndex++});
    }
    const size_t root = nextIndex - 1;
    int longest = 0;
    for (size_t i = 0; i < used.size(); ++i) {
        int depth = 0;
        // The code length is the number of steps up to the root. Weights {1, 1, 2} join the first
        // two under node 3, then node 3 and the last symbol under root 4, giving lengths 2, 2 and
        // 1.
        for (size_t n = i; n != root; n = parent[n]) ++depth;
        lengths[used[i]] = static_cast<uint8_t>(depth);
        longest = std::max(longest, depth);
    }
    if (longest <= maxLength) return lengths;
    // Too deep: a flat complete code, the shorter codes to the heavier symbols.
    int k = 0;
    while ((size_t{1} << k) < used.size()) ++k;
    Need(k <= maxLength, "too many symbols for the longest code");
    // With 5 symbols k is 3 and 8 - 5 = 3 symbols get 2 bits, the other two 3 bits. That fills the
    // code space exactly: 3/4 + 2/8 = 1.
    const size_t shorter = (size_t{1} << k) - used.size();
    std::stable_sort(used.begin(), used.end(), [&](size_t a, size_t b) { return weights[a] > weights[b]; });
    for (size_t i = 0; i < used.size(); ++i) lengths[used[i]] = static_cast<uint8_t>(i < shorter ? k - 1 : k);
    return lengths;
}

// Turns code lengths into the symbols of a dynamic header: 16 repeats the previous length 3 to 6
// times, 17 and 18 stand for runs of zeros. Twelve zeros and then five 5s become {18, 1}, {5, 0},
// {16, 1}.
std::vector<TLengthOp> RunLengthOps(const std::vector<uint8_t>& lengths) {
    std::vector<TLengthOp> ops;
    for (size_t i = 0; i < lengths.size();) {
        const uint8_t value = lengths[i];
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == value) ++run;
        i += run;
        if (value == 0) {
            while (run >= 11) {
                const size_t take = std::min<size_t>(run, 138);
                ops.push_back({18, static_cast<uint8_t>(take - 11)});
                run -= take;
            }
            // At most 10 zeros are left here, which one symbol 17 can hold; one or two are written
            // out singly below.
            if (run >= 3) {
                ops.push_back({17, static_cast<uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            // Symbol 16 copies the length before it, so the value itself has to come first.
            ops.push_back({value, 0});
            --run;
            while (run >= 3) {
                const size_t take = std::min<size_t>(run, 6);
                ops.push_back({16, static_cast<uint8_t>(take - 3)});
                run -= take;
            }
        }
        for (; run > 0; --run) ops.push_back({value, 0});
    }
    return ops;
}

// Searches down from the largest base, so 258 gets symbol 285. Length 20 finds base 19 at index
// 12: symbol 269 with extra value 1 in 2 bits.
TSymbolBits LengthSymbol(int length) {
    Need(length >= 3 && length <= 258, "match length out of range");
    int s = 28;
    while (kLengthBase[s] > length) --s;
    return {257 + s, static_cast<uint32_t>(length - kLengthBase[s]), kLengthExtra[s]};
}

// Distance 100 finds base 97 at index 13: symbol 13 with extra value 3 in 5 bits.
TSymbolBits DistanceSymbol(int distance) {
    Need(distance >= 1 && distance <= 32768, "match distance out of range");
    int s = 29;
    while (kDistBase[s] > distance) --s;
    return {s, static_cast<uint32_t>(distance - kDistBase[s]), kDistExtra[s]};
}

TDynamicHeader HeaderFor(const std::vector<uint8_t>& litLenLengths, const std::vector<uint8_t>& distLengths) {
    TDynamicHeader h;
    h.LitLenCount = static_cast<int>(litLenLengths.size());
    h.DistCount = static_cast<int>(distLengths.size());
    // Deflate treats both sets of lengths as one sequence, so a repeat may run from the
    // literal/length part into the distance part.
    std::vector<uint8_t> all = litLenLengths;
    all.insert(all.end(), distLengths.begin(), distLengths.end());
    h.Ops = RunLengthOps(all);
    std::vector<uint32_t> weights(19, 0);
    for (const auto& op : h.Ops) ++weights[op.Symbol];
    // Each of these lengths is written in a 3-bit field, hence the limit of 7.
    std::vector<uint8_t> lengths = CodeLengthsFor(weights, 7);
    // The code-length code must be complete: one used symbol gets a partner.
    const auto usedCount = std::count_if(lengths.begin(), lengths.end(), [](uint8_t l) { return l != 0; });
    // The partner is symbol 0, or symbol 1 if 0 is the one in use.
    if (usedCount == 1) lengths[lengths[0] ? 1 : 0] = 1;
    std::copy(lengths.begin(), lengths.end(), h.LengthCodeLengths.begin());
    // Unused lengths at the end of the transmission order are dropped, but never below 4, the
    // smallest count the header can express.
    h.LengthCodeCount = 4;
    for (int i = 0; i < 19; ++i)
        if (h.LengthCodeLengths[kLengthCodeOrder[i]]) h.LengthCodeCount = std::max(h.LengthCodeCount, i + 1);
    return h;
}

// Takes value from its lowest bit and fills each byte from its lowest bit. Starting on an empty
// byte, Bits(1, 1) and then Bits(2, 2) leave binary 101 pending. A count of 0 writes nothing,
// which symbols without extra bits rely on.
TDeflateBuilder& TDeflateBuilder::Bits(uint32_t value, int count) {
    Need(count >= 0 && count <= 32, "bit count");
    for (int i = 0; i < count; ++i) {
        Pending_ |= ((value >> i) & 1u) << PendingBits_;
        if (++PendingBits_ == 8) {
            Bytes_.push_back(static_cast<uint8_t>(Pending_));
            Pending_ = 0;
            PendingBits_ = 0;
        }
    }
    return *this;
}

// Huffman codes go out highest bit first, the reverse of every other field, so they cannot be
// passed to Bits whole.
TDeflateBuilder& TDeflateBuilder::Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
    return *this;
}

TDeflateBuilder& TDeflateBuilder::AlignToByte() {
    // Without the test, a stream already on a byte boundary would gain a whole zero byte.
    if (PendingBits_) Bits(0, 8 - PendingBits_);
    return *this;
}

TDeflateBuilder& TDeflateBuilder::RawBytes(const std::vector<uint8_t>& bytes) {
    // Pending bits belong before these bytes and have to be flushed first. Output_ is left to the
    // caller.
    AlignToByte();
    Bytes_.insert(Bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

TDeflateBuilder& TDeflateBuilder::ZlibHeader(uint8_t cmf, uint8_t level, bool dictionary) {
    uint8_t flg = static_cast<uint8_t>(((level & 3) << 6) | (dictionary ? 0x20 : 0));
    // Makes cmf * 256 + flg a multiple of 31, as zlib requires. For cmf 0x78 and level 2, 0x7880
    // leaves 3, so 28 is added and flg becomes 0x9C. The outer remainder keeps the addend at 0
    // when the sum already fits.
    flg = static_cast<uint8_t>(flg + (31 - (cmf * 256 + flg) % 31) % 31);
    return ZlibHeaderBytes(cmf, flg);
}

TDeflateBuilder& TDeflateBuilder::ZlibHeaderBytes(uint8_t cmf, uint8_t flg) { return RawBytes({cmf, flg}); }

// Sums only the tracked output. After a length symbol written directly through LitLen, the copied
// bytes are absent from it, and the overload with a value is the one to use.
TDeflateBuilder& TDeflateBuilder::Adler32() { return Adler32(Adler32Of(Output_)); }

TDeflateBuilder& TDeflateBuilder::Adler32(uint32_t value) {
    // The zlib trailer is big-endian, unlike the length fields of a stored block.
    return RawBytes({static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                     static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

TDeflateBuilder& TDeflateBuilder::BlockHeader(bool final, int type) {
    Bits(final ? 1 : 0, 1);
    Bits(static_cast<uint32_t>(type), 2);
    // Clearing the tables makes LitLen and Dist throw until the new block sets its own, so codes
    // of the previous block cannot leak into this one.
    LitLenLengths_.clear();
    DistLengths_.clear();
    LitLenCodes_.clear();
    DistCodes_.clear();
    return *this;
}

TDeflateBuilder& TDeflateBuilder::StoredBlock(bool final, const std::vector<uint8_t>& data, bool wrongNlen) {
    Need(data.size() <= 0xFFFF, "stored block over 65535 bytes");
    BlockHeader(final, 0);
    AlignToByte();
    const auto len = static_cast<uint16_t>(data.size());
    // The wrong variant differs in one bit: for length 5 the complement is 0xFFFA, and 0xFFFB is
    // written instead.
    const auto nlen = static_cast<uint16_t>(wrongNlen ? ~len ^ 1u : ~len);
    RawBytes({static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(nlen),
              static_cast<uint8_t>(nlen >> 8)});
    RawBytes(data);
    Output_.insert(Output_.end(), data.begin(), data.end());
    return *this;
}

TDeflateBuilder& TDeflateBuilder::FixedBlock(bool final) {
    BlockHeader(final, 1);
    // The fixed code is defined over 288 literal/length and 32 distance symbols. The ones that
    // have no meaning in data still take part, since leaving them out would shift other codes.
    LitLenLengths_.assign(288, 8);
    std::fill(LitLenLengths_.begin() + 144, LitLenLengths_.begin() + 256, 9);
    std::fill(LitLenLengths_.begin() + 256, LitLenLengths_.begin() + 280, 7);
    DistLengths_.assign(32, 5);
    LitLenCodes_ = CanonicalCodes(LitLenLengths_);
    DistCodes_ = CanonicalCodes(DistLengths_);
    return *this;
}

TDeflateBuilder& TDeflateBuilder::DynamicBlock(bool final, const TDynamicHeader& h,
                                               const std::vector<uint8_t>& litLenLengths,
                                               const std::vector<uint8_t>& distLengths) {
    // These ranges are what the 5, 5 and 4-bit count fields can hold. The header is not compared
    // with the two length vectors, so it can declare something other than the codes used for the
    // symbols that follow.
    Need(h.LitLenCount >= 257 && h.LitLenCount <= 288, "declared literal/length count");
    Need(h.DistCount >= 1 && h.DistCount <= 32, "declared distance count");
    Need(h.LengthCodeCount >= 4 && h.LengthCodeCount <= 19, "declared code-length count");
    BlockHeader(final, 2);
    Bits(static_cast<uint32_t>(h.LitLenCount - 257), 5);
    Bits(static_cast<uint32_t>(h.DistCount - 1), 5);
    Bits(static_cast<uint32_t>(h.LengthCodeCount - 4), 4);
    for (int i = 0; i < h.LengthCodeCount; ++i) Bits(h.LengthCodeLengths[kLengthCodeOrder[i]], 3);
    const std::vector<uint8_t> clLengths(h.LengthCodeLengths.begin(), h.LengthCodeLengths.end());
    const std::vector<uint32_t> clCodes = CanonicalCodes(clLengths);
    for (const auto& op : h.Ops) {
        Need(op.Symbol < 19 && clLengths[op.Symbol] != 0, "code-length symbol without a code");
        Code(clCodes[op.Symbol], clLengths[op.Symbol]);
        if (op.Symbol == 16) Bits(op.Extra, 2);
        if (op.Symbol == 17) Bits(op.Extra, 3);
        if (op.Symbol == 18) Bits(op.Extra, 7);
    }
    LitLenLengths_ = litLenLengths;
    DistLengths_ = distLengths;
    LitLenCodes_ = CanonicalCodes(LitLenLengths_);
    DistCodes_ = CanonicalCodes(DistLengths_);
    return *this;
}

TDeflateBuilder& TDeflateBuilder::DynamicBlock(bool final, const std::vector<uint8_t>& litLenLengths,
                                               const std::vector<uint8_t>& distLengths) {
    return DynamicBlock(final, HeaderFor(litLenLengths, distLengths), litLenLengths, distLengths);
}

TDeflateBuilder& TDeflateBuilder::LitLen(int symbol) {
    Need(symbol >= 0 && static_cast<size_t>(symbol) < LitLenLengths_.size() && LitLenLengths_[symbol] != 0,
         "literal/length symbol without a code");
    Code(LitLenCodes_[symbol], LitLenLengths_[symbol]);
    // A literal is one known output byte and 256 only ends the block. For a length symbol the
    // distance is still to come, so the output can no longer be followed from here.
    if (symbol < 256)
        Output_.push_back(static_cast<uint8_t>(symbol));
    else if (symbol > 256)
        OutputKnown_ = false;
    return *this;
}

TDeflateBuilder& TDeflateBuilder::Dist(int symbol) {
    Need(symbol >= 0 && static_cast<size_t>(symbol) < DistLengths_.size() && DistLengths_[symbol] != 0,
         "distance symbol without a code");
    return Code(DistCodes_[symbol], DistLengths_[symbol]);
}

TDeflateBuilder& TDeflateBuilder::Literal(uint8_t byte) { return LitLen(byte); }

TDeflateBuilder& TDeflateBuilder::Match(int length, int distance) {
    const TSymbolBits l = LengthSymbol(length);
    const TSymbolBits d = DistanceSymbol(distance);
    // LitLen clears OutputKnown_ for a length symbol, so the earlier state is saved and restored
    // once the distance proves to lie within the output.
    const bool known = OutputKnown_;
    LitLen(l.Symbol).Bits(l.Extra, l.ExtraBits);
    Dist(d.Symbol).Bits(d.Extra, d.ExtraBits);
    OutputKnown_ = known && static_cast<size_t>(distance) <= Output_.size();
    // Copying byte by byte lets a match read bytes it has just written: after "ab", length 5 at
    // distance 2 appends "ababa".
    if (OutputKnown_)
        for (int i = 0; i < length; ++i) Output_.push_back(Output_[Output_.size() - static_cast<size_t>(distance)]);
    return *this;
}

std::vector<uint8_t> TDeflateBuilder::Bytes() const {
    std::vector<uint8_t> out = Bytes_;
    // An unfinished last byte is padded with zero bits in the copy only, so building can go on
    // afterwards.
    if (PendingBits_) out.push_back(static_cast<uint8_t>(Pending_));
    return out;
}

uint32_t Adler32Of(const std::vector<uint8_t>& data) {
    // Empty data gives 1. The single byte 0x61 makes both sums 98, so the result is 0x00620062.
    uint32_t a = 1, b = 0;
    for (const uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

}  // namespace fixtures
