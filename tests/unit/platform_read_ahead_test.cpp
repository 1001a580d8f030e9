/*
 * Checks the read-ahead file stream by using the plain file stream as its model. Two files with
 * equal bytes are opened, one through each class, and a seeded random walk applies the same seek,
 * read or write to both. Results and positions are compared after each step, and sizes and file
 * contents at the end, so a buffer that goes stale or loses track of the file position shows up. A
 * second, smaller test covers a seek to before the start of the file.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/read_ahead_stream.h"
#include "platform/stream.h"
#include "platform_test_folder.h"

using platform_test::ReadFile;
using platform_test::TempFolder;
using platform_test::WriteFile;

namespace {

// The fixed seed makes two calls with the same size return equal bytes, which the comparison of
// the two files depends on. Random bytes also make data read from a wrong offset easy to tell
// apart.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (auto& c : bytes) c = static_cast<char>(random());
    return bytes;
}

}  // namespace

// The same walk of seeks, reads and writes on a plain file stream and on one that
// reads ahead must give the same results, positions and file contents, across the
// buffer's edges, jumps back into it, reads past the end and writes in between.
TEST(ReadAheadFileStream, BehavesAsThePlainFileStream) {
    constexpr int64_t kCap = TReadAheadFileStream::kCapacity;
    // Three full buffers and a partial one, so the walk can cross several buffer edges and also
    // meet a short last fill.
    const size_t size = static_cast<size_t>(3 * kCap + 1234);
    TempFolder dir;
    WriteFile(dir / "plain.bin", Pattern(size));
    WriteFile(dir / "ahead.bin", Pattern(size));
    TFileStream plain(dir / "plain.bin", fmOpenReadWrite | fmShareDenyWrite);
    TReadAheadFileStream ahead(dir / "ahead.bin", fmOpenReadWrite | fmShareDenyWrite);

    std::mt19937 random(11);
    // Positions on and beside the buffer edges, near the original end and ten bytes past it. A
    // write from the last one makes the file longer, so the size here is only the starting size.
    const int64_t edges[] = {0, 1, 273, kCap - 1, kCap, kCap + 1, 2 * kCap + 17, static_cast<int64_t>(size) - 3,
                             static_cast<int64_t>(size), static_cast<int64_t>(size) + 10};
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        switch (random() % 6) {
            case 0: {
                const int64_t to = edges[random() % std::size(edges)];
                ASSERT_EQ(ahead.Seek(to, SeekOrigin::Begin), plain.Seek(to, SeekOrigin::Begin));
                break;
            }
            case 1: {
                // Steps from -3000 to 5999. Near the start this can ask for a negative position,
                // and then both streams have to answer alike.
                const int64_t by = static_cast<int64_t>(random() % 9000) - 3000;
                ASSERT_EQ(ahead.Seek(by, SeekOrigin::Current), plain.Seek(by, SeekOrigin::Current));
                break;
            }
            case 2: {
                const int64_t back = -static_cast<int64_t>(random() % 500);
                ASSERT_EQ(ahead.Seek(back, SeekOrigin::End), plain.Seek(back, SeekOrigin::End));
                break;
            }
            case 3:
            case 4: {
                // About a quarter of the reads ask for at least a whole buffer, up to 4999 bytes
                // more. The others ask for 0 to 299 bytes, so empty reads occur as well.
                const int32_t count = random() % 4 == 0 ? static_cast<int32_t>(kCap + random() % 5000)
                                                        : static_cast<int32_t>(random() % 300);
                std::string a(static_cast<size_t>(count), '\0'), b(static_cast<size_t>(count), '\0');
                const int32_t gotA = ahead.Read(a.data(), count);
                ASSERT_EQ(gotA, plain.Read(b.data(), count));
                // Compares only the bytes reported as read, since a read at the end of the file
                // may be short.
                ASSERT_EQ(a.substr(0, static_cast<size_t>(gotA)), b.substr(0, static_cast<size_t>(gotA)));
                break;
            }
            case 5: {
                // The step number makes each write different, so a later read that returns old
                // buffered bytes is noticed.
                const std::string bytes = "w" + std::to_string(step);
                ASSERT_EQ(ahead.Write(bytes.data(), static_cast<int32_t>(bytes.size())),
                          plain.Write(bytes.data(), static_cast<int32_t>(bytes.size())));
                break;
            }
        }
        ASSERT_EQ(ahead.Position(), plain.Position());
    }
    EXPECT_EQ(ahead.Size(), plain.Size());
    // Both streams are still open here, so their writes must already have reached the files.
    EXPECT_EQ(ReadFile(dir / "ahead.bin"), ReadFile(dir / "plain.bin"));
}

TEST(ReadAheadFileStream, NegativePositionIsRefusedAndLeavesThePlace) {
    TempFolder dir;
    WriteFile(dir / "a.bin", "0123456789");
    TReadAheadFileStream f(dir / "a.bin", fmOpenRead | fmShareDenyWrite);
    f.SetPosition(4);
    // 4 - 5 gives -1, which is refused with a negative result.
    EXPECT_LT(f.Seek(-5, SeekOrigin::Current), 0);
    EXPECT_EQ(f.Position(), 4);
    char c = 0;
    // Position alone could be right while the next read starts elsewhere, so the byte at index 4
    // is read too.
    f.ReadBuffer(&c, 1);
    EXPECT_EQ(c, '4');
}
