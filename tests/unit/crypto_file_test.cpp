// Files deciphered and enciphered in chunks: one chain through the whole file,
// padding only where the file ends, and failures that name the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/blowfish.h"
#include "platform/drive_map.h"
#include "platform/exceptions.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder named after it, so tests do not see each other's files. Native paths
// serve the standard library, converted ones the cipher.
class CryptoFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("crypto_file_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left behind; remove_all does not mind a folder
        // that is missing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Native(const std::string& name) const { return dir_ / name; }
    std::string Path(const std::string& name) const { return platform::FromNativePath(Native(name).string()); }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // The stream is a temporary and closes at the end of the statement, so the bytes are
        // written before a cipher opens the file. Binary mode keeps Windows from altering newline
        // bytes.
        std::ofstream(Native(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A file that cannot be opened reads as empty, so a test that expects no bytes must check
    // separately that the file exists.
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream in(Native(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Run one chain over a file.
    void Process(TCipherMode mode, const std::string& from, const std::string& to, bool encipher) const {
        TBlowFish c(nullptr);
        // The key has 13 characters, inside the range of 8 to 65 that is really used; a shorter
        // one would act as the empty key.
        c.SetKey("file test key");
        c.CipherMode = mode;
        c.IVector = "abcdefgh";
        c.InputType = TSourceType::SourceFile;
        c.InputFilePath = Path(from);
        c.OutputFilePath = Path(to);
        if (encipher)
            c.Encrypt(false);
        else
            c.Decrypt(false);
    }

    fs::path dir_;
};

// The second term shifts the pattern every 251 bytes. Without it the bytes would repeat every 256
// and all 4096-byte chunks would be alike; with it byte 0 is 0 but byte 4096 is 16.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + i / 251);
    return v;
}

}  // namespace

TEST_F(CryptoFile, EcbFileIsPaddedToWholeBlocks) {
    Write("in.bin", Pattern(10));
    // Padding applies when deciphering as well: 10 bytes are taken as two blocks of 8.
    Process(TCipherMode::ECBMode, "in.bin", "out.bin", false);
    EXPECT_EQ(Read("out.bin").size(), 16u);
}

TEST_F(CryptoFile, OneChainRunsThroughEveryChunk) {
    // Two full chunks and a short one; the chunk-wise result must equal one
    // continued chain over the same bytes in memory.
    const auto plain = Pattern(2 * 4096 + 100);
    for (TCipherMode mode : {TCipherMode::ECBMode, TCipherMode::CBCMode, TCipherMode::CFBMode}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Write("plain.bin", plain);
        Process(mode, "plain.bin", "cipher.bin", true);
        const auto cipher = Read("cipher.bin");
        // The input has 8292 bytes. ECB and CBC fill the last 100 up to 104, which makes 8296,
        // while CFB keeps the length as it is.
        const size_t expected = mode == TCipherMode::CFBMode ? plain.size() : 2 * 4096 + 104;
        ASSERT_EQ(cipher.size(), expected);

        TBlowFish mem(nullptr);
        mem.SetKey("file test key");
        mem.CipherMode = mode;
        mem.IVector = "abcdefgh";
        mem.InputType = TSourceType::SourceByteArray;
        // The eight spare bytes leave room for a last piece written as whole blocks; they are cut
        // off before the comparison.
        std::vector<uint8_t> chained(expected + 8);
        for (size_t done = 0; done < plain.size(); done += 4096) {
            // The pieces are 4096, 4096 and 100 bytes. Only the last is no multiple of 8, so
            // padding cannot fall into the middle of the chain.
            const size_t n = std::min<size_t>(4096, plain.size() - done);
            mem.InputLength = static_cast<uint16_t>(n);
            mem.InputPointer = plain.data() + done;
            mem.OutputPointer = chained.data() + done;
            // False starts the chain with the first piece and true carries it on. Passing false
            // each time would begin again at the initial vector, and CBC and CFB would no longer
            // match the file.
            mem.Encrypt(done != 0);
        }
        chained.resize(expected);
        EXPECT_EQ(cipher, chained);

        Process(mode, "cipher.bin", "back.bin", false);
        auto back = Read("back.bin");
        // The original length is not recorded, so deciphering returns the padding too. The test
        // cuts it off, as a caller who needs the exact size must do.
        ASSERT_EQ(back.size(), expected);
        back.resize(plain.size());
        EXPECT_EQ(back, plain);
    }
}

TEST_F(CryptoFile, EmptyFileGivesEmptyOutput) {
    Write("empty.bin", {});
    Process(TCipherMode::CBCMode, "empty.bin", "out.bin", false);
    EXPECT_TRUE(fs::exists(Native("out.bin")));
    EXPECT_TRUE(Read("out.bin").empty());
}

// Full blocks get no extra padding block, unlike in schemes such as PKCS #7 that append one every
// time.
TEST_F(CryptoFile, ExactMultipleOfTheChunkIsNotExtended) {
    Write("in.bin", Pattern(4096));
    Process(TCipherMode::ECBMode, "in.bin", "out.bin", false);
    EXPECT_EQ(Read("out.bin").size(), 4096u);
}

TEST_F(CryptoFile, FailuresAreStreamErrorsNamingTheFile) {
    try {
        Process(TCipherMode::ECBMode, "missing.bin", "out.bin", false);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find("missing.bin"), std::string::npos);
    }
    // A failed open must leave no output behind, so the input has to be opened before the output
    // is created.
    EXPECT_FALSE(fs::exists(Native("out.bin")));

    // This time the input exists, so the exception comes from the output, whose folder is missing.
    Write("in.bin", Pattern(10));
    EXPECT_THROW(Process(TCipherMode::ECBMode, "in.bin", "no such folder\\out.bin", false), EFCreateError);
}
