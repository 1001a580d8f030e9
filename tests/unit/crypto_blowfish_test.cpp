// Blowfish against published vectors, and the archive's key-length rule.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/blowfish.h"

namespace {

// Reads two digits at a time and drops an odd last one: "ABC" gives the single byte AB. A pair
// that does not start like a number makes std::stoul throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Building the string from a byte range keeps its full length, so a zero byte would not cut it
// short here.
std::string KeyFromHex(const std::string& hex) {
    const auto bytes = FromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// ECB over one byte array, starting a fresh chain (and so a fresh key schedule).
std::vector<uint8_t> Ecb(const std::string& key, std::vector<uint8_t> data, bool encipher) {
    TBlowFish cipher(nullptr);
    cipher.SetKey(key);
    cipher.InputType = TSourceType::SourceByteArray;
    cipher.CipherMode = TCipherMode::ECBMode;
    // The length field has 16 bits, so one call can take at most 65535 bytes.
    cipher.InputLength = static_cast<uint16_t>(data.size());
    // Input and output are the same buffer, which is not grown. Callers therefore pass whole
    // 8-byte blocks, since ECB pads a partial one.
    cipher.InputPointer = data.data();
    cipher.OutputPointer = data.data();
    if (encipher)
        cipher.Encrypt(false);
    else
        cipher.Decrypt(false);
    // The data came in by value, so the caller's bytes are unchanged and can be compared with the
    // result.
    return data;
}

// One test case as hex text: plain and cipher are a single block of 16 digits, the key has 16 to
// 32 digits for 8 to 16 bytes.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The published ECB vectors whose keys are 8 bytes or more and hold no zero byte
// (a zero ends a key text here), followed by the variable-key set with keys of 8
// to 16 bytes.
const Vector kVectors[] = {
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A596877869", "FEDCBA9876543210", "122BA70B3AB64AE0"},
    {"F0E1D2C3B4A5968778695A", "FEDCBA9876543210", "3A833C9AFFC537F6"},
    {"F0E1D2C3B4A5968778695A4B", "FEDCBA9876543210", "9409DA87A90F6BF2"},
    {"F0E1D2C3B4A5968778695A4B3C", "FEDCBA9876543210", "884F80625060B8B4"},
    {"F0E1D2C3B4A5968778695A4B3C2D", "FEDCBA9876543210", "1F85031C19E11968"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E", "FEDCBA9876543210", "79D9373A714CA34F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
};

}  // namespace

// Deciphering starts from the published cipher text and not from our own output, so two matching
// errors in the two directions could not cancel each other out.
TEST(BlowFish, AgreesWithPublishedVectorsBothWays) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        const std::string key = KeyFromHex(v.key);
        EXPECT_EQ(Ecb(key, FromHex(v.plain), true), FromHex(v.cipher));
        EXPECT_EQ(Ecb(key, FromHex(v.cipher), false), FromHex(v.plain));
    }
}

// A known vector with a text key of 26 bytes, longer than the 16 bytes at which the table above
// ends.
TEST(BlowFish, AlphabetKeyEnciphersBlowfish) {
    const std::vector<uint8_t> plain = {'B', 'L', 'O', 'W', 'F', 'I', 'S', 'H'};
    EXPECT_EQ(Ecb("abcdefghijklmnopqrstuvwxyz", plain, true), FromHex("324ED0FEF413A203"));
}

// A key of unfitting length raises no error; it gives the same result as no key at all. Code that
// takes keys from a user has to check the length before it gets here.
TEST(BlowFish, KeysOutsideEightToSixtyFiveActAsTheEmptyKey) {
    const std::vector<uint8_t> plain = FromHex("0123456789ABCDEF");
    const auto unmixed = Ecb("", plain, true);
    // Even the empty key has to change the block. Otherwise the comparisons below could not tell
    // enciphered data from data left alone.
    ASSERT_NE(unmixed, plain);
    // The keys are runs of one letter, so nothing but their length can decide the outcome.
    const std::string letters(70, 'k');
    // Lengths just below and just above the range, 7 and 66, and one further out on each side.
    for (size_t length : {1u, 7u, 66u, 70u}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(Ecb(letters.substr(0, length), plain, true), unmixed);
    }
    // The two ends of the range, 8 and 65, still count as real keys.
    for (size_t length : {8u, 65u}) {
        SCOPED_TRACE(length);
        EXPECT_NE(Ecb(letters.substr(0, length), plain, true), unmixed);
    }
}

TEST(BlowFish, SixtyFiveCharacterKeyIsUsedInFull) {
    // Standard Blowfish would ignore everything past byte 56 (or 72); here the
    // 65th character still changes the schedule.
    std::string key;
    // The characters run from '!' (33) to 'a' (97): 65 different ones, none of them zero, which
    // would end the key early.
    for (int i = 0; i < 65; ++i) key += static_cast<char>('!' + i);
    const std::vector<uint8_t> plain = FromHex("FEDCBA9876543210");
    // The shorter keys of 64 and 56 characters are within the accepted range too, so a difference
    // cannot come from a fall back to the empty key.
    EXPECT_NE(Ecb(key, plain, true), Ecb(key.substr(0, 64), plain, true));
    EXPECT_NE(Ecb(key, plain, true), Ecb(key.substr(0, 56), plain, true));
}

// The round trip must also hold for "" and "short", whose lengths lie outside the range and which
// both act as the empty key.
TEST(BlowFish, DecipherUndoesEncipherForAnyKey) {
    std::vector<uint8_t> data(64);
    // Eight blocks of differing bytes: the values start 11, 48, 85 and wrap at 256, so index 7
    // gives 270 - 256 = 14. As 37 is odd, no value repeats within the 64.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    for (const std::string key : {"", "short", "exactly8", "a much longer key text of some forty characters"}) {
        SCOPED_TRACE(key);
        const auto enciphered = Ecb(key, data, true);
        EXPECT_NE(enciphered, data);
        EXPECT_EQ(Ecb(key, enciphered, false), data);
    }
}

TEST(BlowFish, KeyEndsAtItsFirstZeroCharacter) {
    // The bytes after a zero character count as zeros, whatever they were.
    const std::vector<uint8_t> plain = FromHex("0011223344556677");
    // The length 9 is given explicitly because a string made from the bare literal would stop at
    // the zero and hold only "abc". All three keys thus have the same length and differ only after
    // the zero.
    EXPECT_EQ(Ecb(std::string("abc\0defgh", 9), plain, true), Ecb(std::string("abc\0XYZWV", 9), plain, true));
    EXPECT_EQ(Ecb(std::string("abc\0defgh", 9), plain, true), Ecb(std::string("abc\0\0\0\0\0\0", 9), plain, true));
}
