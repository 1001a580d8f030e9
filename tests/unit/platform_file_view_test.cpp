#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/file_view.h"
#include "platform/read_ahead_stream.h"
#include "platform/stream.h"
#include "platform_test_folder.h"

using platform_test::TempFolder;
using platform_test::WriteFile;

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    std::mt19937 random(5);
    for (auto& c : bytes) c = static_cast<char>(random());
    return bytes;
}

std::string ReadAt(TStream& s, int64_t at, int32_t count) {
    std::string got(static_cast<size_t>(count), '\0');
    s.SetPosition(at);
    got.resize(static_cast<size_t>(s.Read(got.data(), count)));
    return got;
}

}  // namespace

// The worker reads the archive through a view while the caller reads the archive
// stream: neither may move the other, and the view must keep working on its own
// descriptor (a handle of its own on Windows).
TEST(FileView, ReadsAtItsOwnPositionsBesideTheStream) {
    const std::string bytes = Pattern(300 * 1024 + 77);
    TempFolder dir;
    WriteFile(dir / "a.arc", bytes);
    auto stream = std::make_unique<TReadAheadFileStream>(dir / "a.arc", fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(ReadAt(*stream, 1000, 10), bytes.substr(1000, 10));
    std::unique_ptr<TFileView> view = TFileView::Of(*stream);
    ASSERT_NE(view, nullptr);
    const int64_t kCap = 128 * 1024;
    for (const int64_t at : {int64_t{0}, kCap - 3, 2 * kCap + 5, int64_t{5}, static_cast<int64_t>(bytes.size()) - 4}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(ReadAt(*view, at, 9), bytes.substr(static_cast<size_t>(at), 9));
        // The stream goes on where it stood.
        EXPECT_EQ(stream->Position(), 1010);
    }
    std::string next(20, '\0');
    ASSERT_EQ(stream->Read(next.data(), 20), 20);
    EXPECT_EQ(next, bytes.substr(1010, 20));
    std::string large(static_cast<size_t>(kCap + 10), '\0');
    view->SetPosition(3);
    EXPECT_EQ(view->Read(large.data(), static_cast<int32_t>(large.size())), static_cast<int32_t>(large.size()));
    EXPECT_EQ(large, bytes.substr(3, large.size()));
    EXPECT_EQ(view->Seek(0, SeekOrigin::End), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(view->Read(large.data(), 1), 0);

    // A view that comes and goes leaves the stream's share mode in force.
    TFileView::Of(*stream).reset();
    EXPECT_THROW(TFileStream(dir / "a.arc", fmOpenReadWrite | fmShareDenyNone), EFOpenError);
    // And it reads on when the stream has closed.
    stream.reset();
    EXPECT_EQ(ReadAt(*view, 77, 5), bytes.substr(77, 5));
}
