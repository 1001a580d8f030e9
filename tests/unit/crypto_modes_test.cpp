// The chaining modes, chains continued across calls, padding, the work-buffer
// limit and the abstract base, driven through Blowfish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/blowfish.h"
#include "platform/exceptions.h"

namespace {

// Lets a test read the chaining state that a component keeps to itself.
class ProbedBlowFish : public TBlowFish {
public:
    // Fills in what the tests have in common: a fixed key, so two probes encipher alike, and
    // byte-array input, so Encrypt and Decrypt work on InputPointer and InputLength. The vector is
    // stored as given; an empty one is replaced by a random one when a CBC or CFB chain starts.
    ProbedBlowFish(TCipherMode mode, const std::string& iv) : TBlowFish(nullptr) {
        SetKey("chaining test key");
        InputType = TSourceType::SourceByteArray;
        CipherMode = mode;
        IVector = iv;
    }
    // Returns a copy, so a value taken after one call stays comparable when later calls move the
    // chain on.
    std::vector<uint8_t> Feedback() const {
        return std::vector<uint8_t>(FeedbackRegister.get(), FeedbackRegister.get() + CipherBlockSize);
    }
};

// The step 29 is odd, so the bytes repeat only after 256 of them and two neighbouring blocks never
// look alike. Pattern(3) gives 1, 30, 59.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 29);
    return v;
}

// One call over the given bytes; output goes to a buffer with 16 spare bytes of
// 0xEE so that anything written past the result shows.
struct CallResult {
    // The whole buffer, spare bytes included: 29 bytes for an input of 13. Tests cut the result
    // out with Head.
    std::vector<uint8_t> out;
    // What InputLength holds after the call, which is the length of the result: 13 bytes
    // enciphered in ECB mode give 16 here.
    uint16_t length;
};

// InputLength is a uint16_t, so the input must stay below 65536 bytes or the cast cuts its size.
// Exceptions pass through, and the output buffer is then lost to the caller.
CallResult Call(TCrypto& c, const std::vector<uint8_t>& in, bool encipher, bool Continue) {
    // Padding adds at most 7 bytes to fill a block of 8, so at least 9 of the 16 spare bytes must
    // still be 0xEE afterwards.
    std::vector<uint8_t> out(in.size() + 16, 0xEE);
    c.InputLength = static_cast<uint16_t>(in.size());
    c.InputPointer = in.data();
    c.OutputPointer = out.data();
    if (encipher)
        c.Encrypt(Continue);
    else
        c.Decrypt(Continue);
    return {out, c.InputLength};
}

// n must not exceed v.size(); nothing checks it, and the range would run past the end.
std::vector<uint8_t> Head(const std::vector<uint8_t>& v, size_t n) { return {v.begin(), v.begin() + n}; }

// Exactly one cipher block long, so it is used without filling up. The distinct digits show in the
// CFB test which part of the vector is still in the register.
const std::string kIV = "12345678";

}  // namespace

TEST(CryptoModes, EcbPadsToWholeBlocksWithZeros) {
    ProbedBlowFish c(TCipherMode::ECBMode, "");
    Call(c, std::vector<uint8_t>(16, 0xFF), true, false);  // leaves the work buffer dirty
    // One full block and five bytes, so the second block needs three bytes of padding. Left-over
    // 0xFF from the call above would show up in them.
    const auto plain = Pattern(13);
    const CallResult enc = Call(c, plain, true, false);
    EXPECT_EQ(enc.length, 16);
    EXPECT_EQ(enc.out[16], 0xEE);

    // Deciphering gives back the padded 16 bytes, not the original 13: the length of the plain
    // text is not kept in the cipher text, so the caller has to know it.
    const CallResult dec = Call(c, Head(enc.out, 16), false, false);
    auto padded = plain;
    padded.resize(16, 0);
    EXPECT_EQ(Head(dec.out, 16), padded);
}

TEST(CryptoModes, EcbWholeBlockIsNotPadded) {
    ProbedBlowFish c(TCipherMode::ECBMode, "");
    const CallResult r = Call(c, Pattern(8), true, false);
    EXPECT_EQ(r.length, 8);
    EXPECT_EQ(r.out[8], 0xEE);
}

TEST(CryptoModes, EmptyInputWritesNothingInEveryMode) {
    for (TCipherMode mode : {TCipherMode::ECBMode, TCipherMode::CBCMode, TCipherMode::CFBMode}) {
        ProbedBlowFish c(mode, kIV);
        const CallResult r = Call(c, {}, false, false);
        EXPECT_EQ(r.length, 0);
        EXPECT_EQ(r.out, std::vector<uint8_t>(16, 0xEE));
    }
}

TEST(CryptoModes, InputBeyondTheWorkBufferIsRefused) {
    ProbedBlowFish c(TCipherMode::ECBMode, "");
    // One byte more than the largest input taken. Call is not used here because its output buffer
    // would be gone after the throw, and the test has to see that nothing was written to it.
    const auto big = Pattern(4097);
    std::vector<uint8_t> out(4200, 0xEE);
    c.InputLength = 4097;
    c.InputPointer = big.data();
    c.OutputPointer = out.data();
    EXPECT_THROW(c.Decrypt(false), Exception);
    EXPECT_EQ(out, std::vector<uint8_t>(4200, 0xEE));

    // The limit itself is still accepted, and the refusal just before has not made the object
    // unusable.
    const CallResult full = Call(c, Pattern(4096), false, false);
    EXPECT_EQ(full.length, 4096);
}

TEST(CryptoModes, CbcChainsBlocksThroughTheVector) {
    const auto plain = Pattern(16);
    ProbedBlowFish cbc(TCipherMode::CBCMode, kIV);
    const CallResult enc = Call(cbc, plain, true, false);
    EXPECT_EQ(enc.length, 16);

    // The same by hand: each block XOR the previous cipher block, then ECB.
    ProbedBlowFish ecb(TCipherMode::ECBMode, "");
    std::vector<uint8_t> block(8);
    // The vector plays the part of the cipher block before the first one: plain[0] is 1 and kIV[0]
    // is 0x31, so the first byte enciphered is 0x30.
    for (int i = 0; i < 8; ++i) block[i] = plain[i] ^ static_cast<uint8_t>(kIV[i]);
    const auto c0 = Head(Call(ecb, block, true, false).out, 8);
    for (int i = 0; i < 8; ++i) block[i] = plain[8 + i] ^ c0[i];
    const auto c1 = Head(Call(ecb, block, true, false).out, 8);
    EXPECT_EQ(Head(enc.out, 8), c0);
    EXPECT_EQ(std::vector<uint8_t>(enc.out.begin() + 8, enc.out.begin() + 16), c1);
    // After the call the register holds the last cipher block, which is what a continued call
    // needs for its first block.
    EXPECT_EQ(cbc.Feedback(), c1);
}

TEST(CryptoModes, CbcChainContinuesAcrossCalls) {
    ProbedBlowFish enc(TCipherMode::CBCMode, kIV);
    const auto cipher = Head(Call(enc, Pattern(16), true, false).out, 16);

    ProbedBlowFish whole(TCipherMode::CBCMode, kIV);
    const auto once = Head(Call(whole, cipher, false, false).out, 16);
    EXPECT_EQ(once, Pattern(16));

    ProbedBlowFish split(TCipherMode::CBCMode, kIV);
    auto first = Head(Call(split, Head(cipher, 8), false, false).out, 8);
    // Continue keeps the register, which the call before left at the first cipher block. That is
    // the block the second one was chained to.
    const auto second = Head(Call(split, {cipher.begin() + 8, cipher.end()}, false, true).out, 8);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, once);

    // A new chain reloads the vector: the second half alone no longer deciphers.
    const auto restarted = Head(Call(split, {cipher.begin() + 8, cipher.end()}, false, false).out, 8);
    // With Continue false the second block is combined with kIV instead of the first cipher block,
    // so the plain text comes out wrong.
    EXPECT_NE(restarted, second);
}

TEST(CryptoModes, CfbKeepsLengthAndShiftsFeedback) {
    ProbedBlowFish c(TCipherMode::CFBMode, kIV);
    const CallResult r = Call(c, Pattern(5), true, false);
    EXPECT_EQ(r.length, 5);
    EXPECT_EQ(r.out[5], 0xEE);
    // The register starts as "12345678". Five cipher bytes are shifted in from the right, which
    // pushes out "12345" and leaves "678" in front of them.
    std::vector<uint8_t> expected = {'6', '7', '8'};
    expected.insert(expected.end(), r.out.begin(), r.out.begin() + 5);
    EXPECT_EQ(c.Feedback(), expected);

    ProbedBlowFish d(TCipherMode::CFBMode, kIV);
    const CallResult back = Call(d, Head(r.out, 5), false, false);
    EXPECT_EQ(Head(back.out, 5), Pattern(5));
    // Deciphering shifts in the cipher bytes it reads, not the plain bytes it makes, so both sides
    // end with the same register.
    EXPECT_EQ(d.Feedback(), expected);
}

TEST(CryptoModes, RoundTripsInEveryModeInOneCallAndInPieces) {
    // Five blocks and five bytes, so the last piece is a partial one. ECB and CBC pad it to 48
    // bytes, CFB leaves it at 45.
    const auto plain = Pattern(45, 7);
    for (TCipherMode mode : {TCipherMode::ECBMode, TCipherMode::CBCMode, TCipherMode::CFBMode}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ProbedBlowFish enc(mode, kIV);
        const CallResult e = Call(enc, plain, true, false);
        const size_t n = mode == TCipherMode::CFBMode ? 45 : 48;
        ASSERT_EQ(e.length, n);
        const auto cipher = Head(e.out, n);
        EXPECT_NE(Head(cipher, 45), plain);

        ProbedBlowFish dec(mode, kIV);
        EXPECT_EQ(Head(Call(dec, cipher, false, false).out, 45), plain);

        // The extractor's way: eight bytes at a time, the chain carried along.
        std::vector<uint8_t> pieces;
        for (size_t done = 0; done < n; done += 8) {
            const size_t u = std::min<size_t>(8, n - done);
            // Only the first piece passes false. That restarts the chain, which is needed because
            // dec has already deciphered the whole text once.
            const CallResult p = Call(dec, {cipher.begin() + done, cipher.begin() + done + u}, false, done != 0);
            pieces.insert(pieces.end(), p.out.begin(), p.out.begin() + u);
        }
        EXPECT_EQ(Head(pieces, 45), plain);
    }
}

TEST(CryptoModes, InputAndOutputMayBeTheSameBytes) {
    // Three whole blocks: padding would write behind the end of the vector when output goes over
    // the input.
    auto data = Pattern(24);
    ProbedBlowFish c(TCipherMode::CBCMode, kIV);
    const auto expected = Head(Call(c, data, true, false).out, 24);
    c.InputLength = 24;
    c.InputPointer = data.data();
    c.OutputPointer = data.data();
    c.Encrypt(false);
    EXPECT_EQ(data, expected);
}

TEST(CryptoModes, EmptyVectorBecomesARandomPrintableOne) {
    for (TCipherMode mode : {TCipherMode::CBCMode, TCipherMode::CFBMode}) {
        ProbedBlowFish c(mode, "");
        const CallResult enc = Call(c, Pattern(16), true, false);
        ASSERT_EQ(c.IVector.size(), 8u);
        for (char ch : c.IVector) {
            // 33 to 125 are the printable characters without the space and the tilde, 93 values
            // for each position.
            EXPECT_GE(static_cast<unsigned char>(ch), 33);
            EXPECT_LE(static_cast<unsigned char>(ch), 125);
        }
        // The stored vector is what the chain used, so it deciphers the result.
        ProbedBlowFish dec(mode, c.IVector);
        EXPECT_EQ(Head(Call(dec, Head(enc.out, 16), false, false).out, 16), Pattern(16));
    }
    ProbedBlowFish a(TCipherMode::CBCMode, ""), b(TCipherMode::CBCMode, "");
    Call(a, Pattern(8), true, false);
    Call(b, Pattern(8), true, false);
    EXPECT_NE(a.IVector, b.IVector);
}

TEST(CryptoModes, ShortVectorIsFilledWithZeros) {
    ProbedBlowFish shortIv(TCipherMode::CBCMode, "abc");
    // The explicit length 8 is needed: without it the string would end at the first zero byte, and
    // the test would compare "abc" with itself.
    ProbedBlowFish padded(TCipherMode::CBCMode, std::string("abc\0\0\0\0\0", 8));
    EXPECT_EQ(Call(shortIv, Pattern(16), true, false).out, Call(padded, Pattern(16), true, false).out);
}

TEST(CryptoModes, StringInputDoesNothing) {
    ProbedBlowFish c(TCipherMode::ECBMode, "");
    c.InputType = TSourceType::SourceString;
    c.InputString = "some text";
    const CallResult r = Call(c, Pattern(13), false, false);
    EXPECT_EQ(r.length, 13);
    // All 13 + 16 bytes of the buffer are untouched, and the length stays 13 instead of becoming
    // 16, so the input type is looked at before any padding.
    EXPECT_EQ(r.out, std::vector<uint8_t>(29, 0xEE));
}

TEST(CryptoModes, PlainBaseRaisesAbstractError) {
    TCrypto base(nullptr);
    base.SetKey("whatever key");
    base.InputType = TSourceType::SourceByteArray;
    const auto in = Pattern(8);
    std::vector<uint8_t> out(8);
    base.InputLength = 8;
    base.InputPointer = in.data();
    base.OutputPointer = out.data();
    EXPECT_THROW(base.Decrypt(false), EAbstractError);
    EXPECT_THROW(base.Encrypt(false), EAbstractError);
    // Without a chain start the block operations are what is missing.
    for (TCipherMode mode : {TCipherMode::ECBMode, TCipherMode::CBCMode, TCipherMode::CFBMode}) {
        base.CipherMode = mode;
        // Continue true skips the start of a chain, so each mode gets as far as its own block
        // operation before it fails.
        EXPECT_THROW(base.Decrypt(true), EAbstractError);
    }
}
