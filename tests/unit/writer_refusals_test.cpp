// What the format or the target system cannot hold is refused before anything is
// written, and a failure leaves neither a half-written archive nor a damaged old one.
#include <gtest/gtest.h>

#include "archiver/archive_writer.h"
#include "archiver/writer_inputs.h"
#include "platform/exceptions.h"
#include "support/archive_walk.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace fixtures;

namespace {

// Only EArchiveWriter counts as a refusal; an exception of another type passes through and fails
// the calling test. The fragment ties the refusal to its reason, so a refusal on other grounds
// does not count.
void ExpectRefused(const std::string& archive, const std::vector<std::string>& inputs, const TWriterOptions& o,
                   const std::string& fragment) {
    try {
        WriteArchive(archive, inputs, o);
        ADD_FAILURE() << "accepted; expected a refusal with \"" << fragment << "\"";
    } catch (const EArchiveWriter& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(WriterRefusals, OptionsOutsideTheFormat) {
    TScratchFolder dir;
    MakeFile(dir / "f.txt", "data");
    struct Case {
        const char* what;
        void (*set)(TWriterOptions&);
        const char* fragment;
    };
    // Sizes and lengths lie one step outside their limits, such as 1023 below 1024 and 66 above
    // 65. The key with a zero byte is built with its length of 9: from the bare literal it would
    // end after four letters and be refused for its length instead.
    const Case cases[] = {
        {"block too small", [](TWriterOptions& o) { o.BlockSize = 1023; }, "block size"},
        {"block too large", [](TWriterOptions& o) { o.BlockSize = 64 * 1024 * 1024 + 1; }, "block size"},
        {"level 10", [](TWriterOptions& o) { o.Level = 10; }, "level"},
        {"level -1", [](TWriterOptions& o) { o.Level = -1; }, "level"},
        // The reader's cipher would drop such keys and decipher with no key at all.
        {"key of 7", [](TWriterOptions& o) { o.Key = "1234567"; }, "8 to 65"},
        {"key of 66", [](TWriterOptions& o) { o.Key = std::string(66, 'k'); }, "8 to 65"},
        {"key with zero", [](TWriterOptions& o) { o.Key = std::string("abcd\0efgh", 9); }, "zero"},
        {"negative segment size", [](TWriterOptions& o) { o.SegmentSize = -1; }, "segment size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWriterOptions o;
        c.set(o);
        ExpectRefused(dir / "a.arc", {dir / "f.txt"}, o, c.fragment);
    }
    // One look after the loop covers the eight cases: a file left by one of them would still be
    // here.
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f.txt"});
    // The limits themselves are fine.
    TWriterOptions o;
    o.Key = std::string(65, 'k');
    o.BlockSize = 1024;
    EXPECT_NO_THROW(WriteArchive(dir / "a.arc", {dir / "f.txt"}, o));
}

TEST(WriterRefusals, StoredNamesWindowsCannotHold) {
    // An empty answer means the name can be stored. con1.txt and lpt0 only resemble device names.
    // The literal with \xE8 is split in two because a hex escape would otherwise take the
    // following e as another digit.
    for (const char* good : {"a.txt", "dir\\sub\\file.tar.gz", "folder\\", "con1.txt", "lpt0", ".hidden", "\xE8" "e\xB9tina.txt"})
        EXPECT_EQ(CheckStoredName(good), "") << good;
    const std::string longPart(256, 'n');
    // Its parts of 200 and 60 characters would each pass alone; the whole of 261 is what is too
    // long.
    const std::string longName = std::string(200, 'a') + "\\" + std::string(60, 'b');
    // Device names are refused in either case, with an extension and as a folder inside the path,
    // as Com1, nul.txt and dir\aux\x show.
    for (const std::string& bad : {std::string("a:b"), std::string("a<b"), std::string("a>b"), std::string("q\"x"),
                                   std::string("a|b"), std::string("a?"), std::string("a*"), std::string("a/b"),
                                   std::string("tab\there"), std::string("trail."), std::string("trail "),
                                   std::string("dir.\\f"), std::string("CON"), std::string("nul.txt"),
                                   std::string("Com1"), std::string("lpt9.log"), std::string("dir\\aux\\x"),
                                   std::string("a\\\\b"), std::string(".."), std::string("a\\..\\b"), longPart,
                                   longName, std::string("")})
        EXPECT_NE(CheckStoredName(bad), "") << bad;
}

TEST(WriterRefusals, InputsThatCannotBeStored) {
    TScratchFolder dir;
    MakeFolder(dir / "x");
    MakeFolder(dir / "y");
    MakeFile(dir / "x\\a.txt", "1");
    MakeFile(dir / "y\\A.TXT", "2");
    ExpectRefused(dir / "a.arc", {dir / "missing"}, {}, "Cannot find");
    // Both files would be stored at the top level, where a.txt and A.TXT are one name because case
    // does not count.
    ExpectRefused(dir / "a.arc", {dir / "x\\a.txt", dir / "y\\A.TXT"}, {}, "same name");
#ifndef _WIN32
    // Names that POSIX allows and Windows does not.
    for (const char* name : {"a:b.txt", "con.txt", "what?", "trail."}) {
        SCOPED_TRACE(name);
        // A tree of its own for each name makes that name the only possible cause of the refusal.
        TScratchFolder tree;
        MakeFolder(tree / "in");
        MakeFile(tree / "in\\ok.txt", "fine");
        MakeFile(tree / (std::string("in\\") + name), "bad");
        ExpectRefused(tree / "a.arc", {tree / "in"}, {}, "Cannot store");
        EXPECT_EQ(FolderNames(tree.Path()), std::vector<std::string>{"in"});
    }
#endif
#ifdef _WIN32
    {
        // Another program holds the file and lets nobody read it.
        TScratchFolder locked;
        MakeFile(locked / "held.txt", "busy");
        // The stream holds the file until the end of the block, so it must still be alive when the
        // writer tries to read.
        TFileStream holder(locked / "held.txt", fmOpenReadWrite | fmShareExclusive);
        ExpectRefused(locked / "a.arc", {locked / "held.txt"}, {}, "Cannot read");
        EXPECT_EQ(FolderNames(locked.Path()), std::vector<std::string>{"held.txt"});
    }
#endif
    EXPECT_EQ(FolderNames(dir.Path()).size(), 2u);
}

#ifndef _WIN32
// What no archive can hold is named - all of it at once, as the user writes paths, never
// opened (a FIFO would block the open for ever) - and nothing is written; the patterns
// to exclude leave it out, by name or by the path below the input folder.
TEST(WriterRefusals, SpecialFilesAndLinksThatCannotBeFollowedAreNamedTogether) {
    TScratchFolder dir;
    MakeFolder(dir / "in");
    MakeFolder(dir / "in\\sub");
    MakeFile(dir / "in\\ok.txt", "fine");
    MakeFile(dir / "in\\sub\\ok.txt", "fine too");
    MakeFile(dir / "in\\sub\\skip.log", "log");
    // mkfifo and symlink take the system's own path with slashes, and the messages below are
    // expected in the same form.
    const std::string in = dir.NativePath() + "/in/";
    ASSERT_EQ(mkfifo((in + "pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("nowhere", (in + "dangling").c_str()), 0);
    // Seen from in/sub, .. is the folder in, so following the link would walk the same folders
    // without end.
    ASSERT_EQ(symlink("..", (in + "sub/up").c_str()), 0);
    ASSERT_EQ(symlink("ok.txt", (in + "linked.txt").c_str()), 0);
    try {
        WriteArchive(dir / "a.arc", {dir / "in"}, {});
        ADD_FAILURE() << "accepted";
    } catch (const EUnstorableInputs& e) {
        EXPECT_EQ(e.Problems, (std::vector<std::string>{
                                  "Cannot store " + in + "dangling: it is a link to nowhere, which cannot be followed: "
                                  "No such file or directory",
                                  "Cannot store " + in + "pipe: it is not a regular file but a FIFO, socket or device, "
                                  "and is not read",
                                  "Cannot store " + in + "sub/up: it is a link to .., which leads back to a folder it lies in",
                              }));
    }
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in"});

    TWriterOptions o;
    // pip? and dang* match a name, while the two patterns with a slash match the path below the
    // input folder. With the three problems excluded the same tree can be packed, and skip.log is
    // left out as well.
    o.Exclude = {"pip?", "dang*", "sub/up", "sub/*.log"};
    const TWriterResult result = WriteArchive(dir / "a.arc", {dir / "in"}, o);
    std::vector<std::string> names;
    for (const auto& e : WalkArchive(result.SegmentFiles).Entries) names.push_back(e.First().Name);
    // A link to a file stores what it leads to.
    EXPECT_EQ(names, (std::vector<std::string>{"linked.txt", "ok.txt", "sub\\ok.txt"}));
    // A pattern without a slash is tried on the name alone, here b.log. The ? needs a character to
    // stand for, so b? does not match b.
    EXPECT_EQ(MatchesExclude("*.log", "a\\b.log"), true);
    EXPECT_EQ(MatchesExclude("a/*.log", "a\\b\\c.log"), false) << "* stays within one name";
    EXPECT_EQ(MatchesExclude("b?", "a\\b"), false);
}
#endif

TEST(WriterRefusals, FileOf2GiBIsRefused) {
    TScratchFolder dir;
    {
        // Sparse: only the last byte is written.
        TFileStream big(dir / "big.bin", fmCreate);
        // Seeking to 2147483647 and writing one byte gives a size of 2147483648, one more than a
        // signed 32-bit number holds. The stream closes with the block, before the writer sees the
        // file.
        big.Seek(int64_t{0x80000000} - 1, SeekOrigin::Begin);
        const uint8_t one = 1;
        big.WriteBuffer(&one, 1);
    }
    ExpectRefused(dir / "a.arc", {dir / "big.bin"}, {}, "2 GiB");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"big.bin"});
}

TEST(WriterRefusals, ArchiveInsideAnInputFolderIsLeftOut) {
    TScratchFolder dir;
    MakeFolder(dir / "in");
    MakeFile(dir / "in\\f.txt", "content");
    // An old archive and a stale segment of it lie in the folder being packed.
    MakeFile(dir / "in\\out.arc", "old archive");
    // Upper case does not hide an old segment: the name is compared without case, with three
    // digits as the writer numbers them. out-2.mmm has one digit and is packed like other files.
    MakeFile(dir / "in\\OUT-002.mmm", "old segment");
    MakeFile(dir / "in\\out-2.mmm", "not a segment name");
    const TWriterResult result = WriteArchive(dir / "in\\out.arc", {dir / "in"}, {});
    std::vector<std::string> names;
    for (const auto& e : WalkArchive(result.SegmentFiles).Entries) names.push_back(e.First().Name);
    EXPECT_EQ(names, (std::vector<std::string>{"f.txt", "out-2.mmm"}));
    // Left out silently when found in a folder, the archive is an error when named as an input
    // itself.
    ExpectRefused(dir / "in\\out.arc", {dir / "in\\out.arc"}, {}, "cannot hold itself");
}

TEST(WriterRefusals, FailureWhileWritingKeepsTheOldArchiveAndLeavesNothing) {
    TScratchFolder dir;
    MakeFolder(dir / "in");
    MakeFile(dir / "in\\f.bin", NoiseBytes(50000));
    MakeFile(dir / "in\\g.bin", NoiseBytes(50000, 2));
    MakeFile(dir / "s.arc", "the archive that was there");
    // The second round asks for more: by the time of the cancel whole segments of 20000 bytes are
    // finished, and these must go too.
    for (int64_t segmentSize : {int64_t{0}, int64_t{20000}}) {
        SCOPED_TRACE(segmentSize);
        TWriterOptions o;
        o.BlockSize = 4096;
        o.SegmentSize = segmentSize;
        int calls = 0;
        // The progress handler stands for a user who cancels half-way.
        EXPECT_THROW(WriteArchive(dir / "s.arc", {dir / "in"}, o,
                                  [&](int64_t done, int64_t) {
                                      if (++calls == 1) {
                                          EXPECT_GT(done, 0);
                                      }
                                      // Past 60000 the first file of 50000 bytes is done and the
                                      // second is under way.
                                      if (done > 60000) throw EAbort();
                                  }),
                     EAbort);
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"in", "s.arc"}));
        const auto old = ReadFileBytes(dir / "s.arc");
        EXPECT_EQ(std::string(old.begin(), old.end()), "the archive that was there");
    }
}
