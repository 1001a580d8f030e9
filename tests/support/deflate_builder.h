// Deflate streams in a zlib wrapper (RFC 1950, 1951) written bit by bit, so that a test
// can make exactly the stream it is about, including the ones no compressor makes:
// declared code counts out of range, incomplete, over-subscribed or empty codes, repeats
// that overrun, symbols that a table leaves invalid, wrong check values. The builder
// does not judge what it is told to write; it writes it, and keeps the bytes a correct
// inflater produces from the well-formed parts (Output) for the test to compare.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fixtures {

// One symbol of a dynamic header's code-length code: 0..15 is a length; 16 repeats the
// previous length 3 + Extra (2 bits) times; 17 writes 3 + Extra (3 bits) zeros; 18
// writes 11 + Extra (7 bits) zeros.
struct TLengthOp {
    uint8_t Symbol = 0;
    uint8_t Extra = 0;
};

// The order in which a dynamic header lists the code-length code's lengths.
inline constexpr std::array<uint8_t, 19> kLengthCodeOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                             11, 4, 12, 3, 13, 2, 14, 1, 15};

// Canonical codes for the given lengths, by symbol (0 where the length is 0). An
// over-subscribed set still gets codes; they collide or overflow, as the lengths say.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

// Lengths of a complete prefix code (Huffman, none longer than maxLength) over the
// symbols of nonzero weight. One weighted symbol gets length 1 (the one incomplete code
// inflaters accept for literals and distances); none gives all zeros.
std::vector<uint8_t> CodeLengthsFor(const std::vector<uint32_t>& weights, int maxLength);

// The lengths as an encoder writes them: runs of zeros with 17/18, repeats of a
// length with 16 after its first appearance.
std::vector<TLengthOp> RunLengthOps(const std::vector<uint8_t>& lengths);

// The symbol of a match length (3..258) or distance (1..32768) and its extra bits.
struct TSymbolBits {
    int Symbol = 0;
    uint32_t Extra = 0;
    int ExtraBits = 0;
};
TSymbolBits LengthSymbol(int length);  // symbols 257..285
TSymbolBits DistanceSymbol(int distance);  // symbols 0..29

// Everything a dynamic block header declares, as it is written.
struct TDynamicHeader {
    int LitLenCount = 257;   // 257..288, written as HLIT = count - 257
    int DistCount = 1;       // 1..32, written as HDIST = count - 1
    int LengthCodeCount = 19;  // 4..19, written as HCLEN = count - 4
    std::array<uint8_t, 19> LengthCodeLengths{};  // by code-length symbol, 3 bits each
    std::vector<TLengthOp> Ops;  // coded with LengthCodeLengths' canonical codes
};

// The header a careful encoder writes for these lengths: declared counts are the
// vectors' sizes, the code-length code is complete and lists no more than it needs.
TDynamicHeader HeaderFor(const std::vector<uint8_t>& litLenLengths, const std::vector<uint8_t>& distLengths);

class TDeflateBuilder {
public:
    // Raw bits: the low count bits of value, least significant first (header fields and
    // extra bits are packed so).
    TDeflateBuilder& Bits(uint32_t value, int count);
    // A prefix code of the given length, most significant bit first.
    TDeflateBuilder& Code(uint32_t code, int length);
    // Zero bits up to the next byte boundary.
    TDeflateBuilder& AlignToByte();
    // Aligns, then appends bytes as they are (a dictionary id, trailing garbage).
    TDeflateBuilder& RawBytes(const std::vector<uint8_t>& bytes);

    // CMF then FLG with FLEVEL and FDICT as given and FCHECK made right; the default is
    // the common 78 9C.
    TDeflateBuilder& ZlibHeader(uint8_t cmf = 0x78, uint8_t level = 2, bool dictionary = false);
    // CMF and FLG exactly as given, right check or not.
    TDeflateBuilder& ZlibHeaderBytes(uint8_t cmf, uint8_t flg);
    // Aligns, then the Adler-32 of Output(), or the given value, big-endian.
    TDeflateBuilder& Adler32();
    TDeflateBuilder& Adler32(uint32_t value);

    // BFINAL and BTYPE only (3 is the reserved type); the next block's codes are unset.
    TDeflateBuilder& BlockHeader(bool final, int type);
    // Header, alignment, LEN, NLEN (its complement unless wrongNlen), the bytes.
    TDeflateBuilder& StoredBlock(bool final, const std::vector<uint8_t>& data, bool wrongNlen = false);
    // A fixed-code block: every literal/length symbol 0..287 and distance 0..31 has a code.
    TDeflateBuilder& FixedBlock(bool final);
    // A dynamic block: the header exactly as given, then symbols use the canonical codes
    // of litLenLengths and distLengths (which need not be what the header declares).
    TDeflateBuilder& DynamicBlock(bool final, const TDynamicHeader& header, const std::vector<uint8_t>& litLenLengths,
                                  const std::vector<uint8_t>& distLengths);
    // The same with the header a careful encoder writes for these lengths.
    TDeflateBuilder& DynamicBlock(bool final, const std::vector<uint8_t>& litLenLengths,
                                  const std::vector<uint8_t>& distLengths);

    // The code of a literal/length or distance symbol of the current block, alone: extra
    // bits, if wanted, follow with Bits(). Output() is no longer known after a length.
    TDeflateBuilder& LitLen(int symbol);
    TDeflateBuilder& Dist(int symbol);
    TDeflateBuilder& Literal(uint8_t byte);
    // A length (3..258) and distance (1..32768) with their symbols and extra bits; Output()
    // gets the copy while the distance reaches no further back than the output.
    TDeflateBuilder& Match(int length, int distance);
    TDeflateBuilder& EndOfBlock() { return LitLen(256); }

    // The stream so far, the last partial byte padded with zeros.
    std::vector<uint8_t> Bytes() const;
    // What a correct inflater produces from what was written, while it can be told.
    const std::vector<uint8_t>& Output() const { return Output_; }
    bool OutputKnown() const { return OutputKnown_; }

private:
    std::vector<uint8_t> Bytes_;
    uint32_t Pending_ = 0;
    int PendingBits_ = 0;
    std::vector<uint8_t> Output_;
    bool OutputKnown_ = true;
    std::vector<uint8_t> LitLenLengths_, DistLengths_;
    std::vector<uint32_t> LitLenCodes_, DistCodes_;
};

// Adler-32 as zlib's trailer holds it.
uint32_t Adler32Of(const std::vector<uint8_t>& data);

}  // namespace fixtures
