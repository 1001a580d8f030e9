/*
 * Runs TFileStream against real files, each test in a folder of its own. The open mode carries
 * both the access and the sharing, and decides whether a file is emptied, kept or refused; reads,
 * writes, seeks and date stamps then go through the open handle. Many streams sit in inner blocks
 * because closing is part of the check: contents are read back, or the file opened again, only
 * after the first stream has let go.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/stream.h"
#include "platform_test_folder.h"

#ifndef _WIN32
#include <unistd.h>

#include "platform/drive_map.h"
#endif

using platform_test::ReadFile;
using platform_test::TempFolder;
using platform_test::WriteFile;

TEST(FileStream, CreateTruncatesAndReadsBack) {
    TempFolder dir;
    const std::string name = dir / "data.bin";
    WriteFile(name, "hello world");
    EXPECT_EQ(ReadFile(name), "hello world");
    {
        // fmCreate empties the 11 bytes already there. The block closes the stream before the file
        // is read back, since a stream opened with fmCreate lets no second one in.
        TFileStream f(name, fmCreate);
        EXPECT_EQ(f.Size(), 0);
        f.WriteBuffer("hi", 2);
        EXPECT_EQ(f.Position(), 2);
        f.SetPosition(0);
        char back[2] = {};
        f.ReadBuffer(back, 2);
        EXPECT_EQ(std::string(back, 2), "hi");
    }
    EXPECT_EQ(ReadFile(name), "hi");
}

TEST(FileStream, ReadWriteKeepsContentAndSeeks) {
    TempFolder dir;
    const std::string name = dir / "data.bin";
    WriteFile(name, "0123456789");
    {
        TFileStream f(name, fmOpenReadWrite | fmShareDenyWrite);
        // Ten bytes less three gives 7. Writing two moves on to 9, one step back is 8, and the
        // size stays 10 because bytes 7 and 8 were overwritten.
        EXPECT_EQ(f.Seek(-3, SeekOrigin::End), 7);
        f.WriteBuffer("ab", 2);
        EXPECT_EQ(f.Seek(-1, SeekOrigin::Current), 8);
        EXPECT_EQ(f.Size(), 10);
        EXPECT_EQ(f.Position(), 8);
    }
    EXPECT_EQ(ReadFile(name), "0123456ab9");
}

TEST(FileStream, ReadExactlyRaisesAtEndOfFile) {
    TempFolder dir;
    const std::string name = dir / "short.bin";
    WriteFile(name, "abc");
    TFileStream f(name, fmOpenRead | fmShareDenyNone);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 3);  // a plain read takes what there is
    f.SetPosition(1);
    // From position 1 only two of the three bytes are left. ReadBuffer demands the full count
    // where Read would return 2.
    EXPECT_THROW(f.ReadBuffer(buf, 3), EReadError);
    // Sets the position anew, so nothing depends on where the failed read left it.
    f.SetPosition(0);
    f.ReadBuffer(buf, 3);
    // At the end a plain read returns 0 and does not raise.
    EXPECT_EQ(f.Read(buf, 1), 0);
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);  // opened for reading only
}

TEST(FileStream, FailuresNameTheFileAsGiven) {
    TempFolder dir;
    const std::string missing = dir / "missing.bin";
    try {
        TFileStream f(missing, fmOpenRead | fmShareDenyNone);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        // The text must carry the name in its Windows form, although the POSIX port opens the file
        // by another one.
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
    // Only the last part of a name can be created; a missing folder is not made along the way.
    const std::string nowhere = dir / "no-such-folder\\new.bin";
    try {
        TFileStream f(nowhere, fmCreate);
        FAIL() << "created a file in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + nowhere);
    }
    // A folder is no file.
    EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead | fmShareDenyNone), EFOpenError);
}

TEST(FileStream, CreateNewRefusesAnExistingName) {
    TempFolder dir;
    const std::string name = dir / "placed.bin";
    WriteFile(name, "original");
    EXPECT_THROW(TFileStream(name, fmCreateNew), EFCreateError);
    // The old content shows that the refusal comes before anything is emptied.
    EXPECT_EQ(ReadFile(name), "original");

    const std::string fresh = dir / "fresh.bin";
    {
        TFileStream f(fresh, fmCreateNew);
        f.WriteBuffer("new", 3);
    }
    EXPECT_EQ(ReadFile(fresh), "new");
}

#ifndef _WIN32
// A link placed at the name must not lead the write to its target, dangling or not.
TEST(FileStream, CreateNewNeverWritesThroughALink) {
    TempFolder dir;
    const std::string target = dir / "target.bin";
    WriteFile(target, "precious");
    const std::string link = dir / "link.bin";
    // symlink is a system call and knows nothing of drive letters, so both names are turned into
    // native ones first.
    ASSERT_EQ(::symlink(platform::ToNativePath(target).c_str(), platform::ToNativePath(link).c_str()), 0);
    EXPECT_THROW(TFileStream(link, fmCreateNew), EFCreateError);
    EXPECT_EQ(ReadFile(target), "precious");

    const std::string dangling = dir / "dangling.bin";
    const std::string wouldBeCreated = dir / "created-through-link.bin";
    ASSERT_EQ(::symlink(platform::ToNativePath(wouldBeCreated).c_str(), platform::ToNativePath(dangling).c_str()), 0);
    // The target does not exist, so a check that follows the link would take the name for free.
    // The link itself must count as an existing name.
    EXPECT_THROW(TFileStream(dangling, fmCreateNew), EFCreateError);
    EXPECT_FALSE(platform::FileExists(wouldBeCreated));
}
#endif

// Whether a second open succeeds while the first one is held.
TEST(FileStream, ShareModesDecideTheSecondOpen) {
    struct Case {
        uint16_t first;
        uint16_t second;
        bool allowed;
    };
    // Both sides must agree: the first stream's sharing has to permit the second's access, and the
    // second's sharing the first's access. With a first stream that reads and writes under
    // fmShareDenyWrite, a reader with fmShareDenyNone gets in, but one with fmShareDenyWrite is
    // refused because it denies the writing already under way. fmCreate takes no sharing flag here
    // and behaves as exclusive from either side.
    const Case cases[] = {
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
        {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
        {fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
        {fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, false},
        {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead, fmOpenRead | fmShareDenyNone, false},  // compatibility mode shares nothing
        {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
        {fmOpenRead | fmShareDenyNone, fmCreate, false},
        {fmCreate, fmOpenRead | fmShareDenyNone, false},
    };
    TempFolder dir;
    const std::string name = dir / "shared.bin";
    for (const Case& c : cases) {
        // Written anew in each round, as the row that opens first with fmCreate empties the file.
        WriteFile(name, "data");
        SCOPED_TRACE(testing::Message() << std::hex << "first 0x" << c.first << ", second 0x" << c.second);
        // Closed at the end of each round, so no hold carries over to the next row.
        TFileStream first(name, c.first);
        bool opened = true;
        try {
            TFileStream second(name, c.second);
        } catch (const EStreamError&) {
            // One handler serves both failures, EFOpenError for the opening modes and
            // EFCreateError for fmCreate.
            opened = false;
        }
        EXPECT_EQ(opened, c.allowed);
    }
    // Once the holder closes, the file opens again.
    {
        TFileStream holder(name, fmOpenRead | fmShareExclusive);
    }
    // Exclusive access would be refused if any earlier stream still held the file.
    TFileStream again(name, fmOpenReadWrite | fmShareExclusive);
}

TEST(FileStream, ReadOnlyFileRefusesWriting) {
    TempFolder dir;
    const std::string name = dir / "locked.txt";
    WriteFile(name, "keep");
    ASSERT_TRUE(platform::SetFileAttributes(name, faReadOnly));
#ifndef _WIN32
    // Windows refuses these; Wine run by root lets them through, so only the POSIX
    // port, which keeps the refusal even for root, is held to it here.
    EXPECT_THROW(TFileStream(name, fmOpenReadWrite | fmShareDenyWrite), EFOpenError);
    EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
#endif
    EXPECT_FALSE(platform::DeleteFile(name));
    EXPECT_EQ(ReadFile(name), "keep");

    // Clearing the attributes is enough to make the same file writable and deletable, so the mark
    // alone caused the refusals.
    ASSERT_TRUE(platform::SetFileAttributes(name, 0));
    { TFileStream writable(name, fmOpenReadWrite | fmShareDenyWrite); }
    EXPECT_TRUE(platform::DeleteFile(name));
}

namespace {
// Packs a date and time into DOS form: the upper 16 bits hold the years since 1980, the month and
// the day, the lower 16 the hour, the minute and half the seconds. 1 April 2021 at midnight is
// 0x52810000, with 41 as the year. Odd seconds lose one, and nothing is checked for range, which
// the test of impossible values makes use of.
constexpr uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(month) << 21 |
           static_cast<uint32_t>(day) << 16 | static_cast<uint32_t>(hour) << 11 | static_cast<uint32_t>(minute) << 5 |
           static_cast<uint32_t>(second / 2);
}
}  // namespace

TEST(FileStream, LastWriteTimeRoundTripsThroughTheHandle) {
    TempFolder dir;
    const std::string name = dir / "dated.txt";
    // The seconds are even, since an odd one could not come back equal. The last date lies beyond
    // 2038, where a signed 32-bit count of seconds ends.
    const uint32_t stamps[] = {Dos(1980, 1, 1, 12, 0, 0), Dos(2004, 2, 29, 23, 59, 58), Dos(2021, 6, 15, 13, 45, 30),
                               Dos(2099, 12, 31, 0, 0, 2)};
    for (const uint32_t stamp : stamps) {
        SCOPED_TRACE(testing::Message() << std::hex << stamp);
        {
            TFileStream f(name, fmCreate);
            f.WriteBuffer("x", 1);
            // Set after the write, because writing gives the file the current time. The stamp has
            // to survive the close as well, which the second stream checks.
            ASSERT_TRUE(f.SetLastWriteDos(stamp));
            uint32_t back = 0;
            ASSERT_TRUE(f.GetLastWriteDos(back));
            EXPECT_EQ(back, stamp);
        }
        TFileStream reopened(name, fmOpenRead | fmShareDenyNone);
        uint32_t stored = 0;
        ASSERT_TRUE(reopened.GetLastWriteDos(stored));
        EXPECT_EQ(stored, stamp);
    }
}

TEST(FileStream, LastWriteTimeRefusesImpossibleValues) {
    TempFolder dir;
    TFileStream f(dir / "dated.txt", fmCreate);
    uint32_t now = 0;
    ASSERT_TRUE(f.GetLastWriteDos(now));
    // The shift leaves the seven bits of the year, counted from 1980, so 2020 is 40.
    EXPECT_GE(now >> 25, 2020u - 1980u);  // a new file carries today's date

    // Each value breaks one field and keeps the others valid, except zero, whose month and day are
    // both 0. In the last one 30 goes straight into the field of half seconds, where it means 60;
    // the largest valid value is 29.
    const uint32_t refused[] = {
        0,                                 // a date out of range packs to zero
        Dos(2021, 13, 1, 0, 0, 0),         // month 13
        Dos(2021, 2, 29, 0, 0, 0),         // no leap day
        Dos(2021, 4, 31, 0, 0, 0),         // April has 30 days
        Dos(2021, 4, 1, 24, 0, 0),         // hour 24
        Dos(2021, 4, 1, 0, 60, 0),         // minute 60
        Dos(2021, 4, 1, 0, 0, 0) | 30,     // second 60
    };
    for (const uint32_t value : refused) {
        EXPECT_FALSE(f.SetLastWriteDos(value)) << std::hex << value;
    }
    uint32_t after = 0;
    ASSERT_TRUE(f.GetLastWriteDos(after));
    // The upper half is the date. The refused values carry dates of their own, so one that slipped
    // through would show here.
    EXPECT_EQ(after >> 16, now >> 16);  // nothing was changed by a refused value
}
