// Trees packed under every combination of the writer's settings and read back as a
// reader reads them: names, dates, attributes, contents and the progress reported.
#include <gtest/gtest.h>

#include "archiver/archive_writer.h"
#include "support/archive_walk.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;

TEST(WriterRoundTrip, TreesUnderEverySetting) {
    struct Case {
        const char* what;
        int32_t blockSize;
        int level;
        std::string key;
        bool keepKey;
        std::string comment;
    };
    // Keys of 8 and 65 bytes are the shortest and the longest accepted, and 1500 shows that a
    // block size need not be a power of two.
    const Case cases[] = {
        {"defaults", kDefaultBlockSize, kDefaultLevel, "", false, ""},
        {"small blocks, stored", 1024, 0, "", false, "stored"},
        {"best, enciphered, kept key", 4096, 9, "eight ch", true, "Koment\xE1\xF8"},
        {"fast, longest key", 1500, 1, std::string(65, 'z'), false, ""},
    };
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "HTML line " + std::to_string(i % 13) + "\r\n";
    const std::vector<uint8_t> textBytes(text.begin(), text.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder dir;
        MakeFolder(dir / "product");
        MakeFolder(dir / "product\\bin");
        MakeFolder(dir / "product\\bin\\plugins");
        MakeFolder(dir / "product\\empty");
        MakeFolder(dir / "product\\empty\\deeper");
        MakeFile(dir / "product\\bin\\editor.exe", NoiseBytes(100000, 5));
        // A DOS time keeps the date in its upper 16 bits with the day lowest, so adding 1 << 16
        // moves the file one day on: kFixtureDate + 1 below.
        MakeFile(dir / "product\\help.html", textBytes, kFixtureDosTime + (1u << 16));
        MakeFile(dir / "product\\uninstal.log", "");
        MakeFile(dir / "extra.txt", "beside");
        platform::SetFileAttributes(dir / "extra.txt", faReadOnly | faArchive);

        TWriterOptions o;
        o.BlockSize = c.blockSize;
        o.Level = c.level;
        o.Key = c.key;
        o.KeepKey = c.keepKey;
        o.Comment = c.comment;
        std::vector<std::pair<int64_t, int64_t>> reports;
        const TWriterResult result =
            WriteArchive(dir / "p.arc", {dir / "product", dir / "extra.txt"}, o,
                         [&](int64_t done, int64_t total) { reports.emplace_back(done, total); });
        // Windows does not delete a read-only file, so the attribute is cleared before the scratch
        // folder goes; the archive already has it.
        platform::SetFileAttributes(dir / "extra.txt", faArchive);

        const auto a = WalkArchive(result.SegmentFiles, 0, c.key);
        std::vector<std::string> names;
        for (const auto& e : a.Entries) names.push_back(e.First().Name);
        // Entries follow the order of the inputs and, within a folder, the order of names. Folders
        // with contents, such as bin and empty, get no entry of their own, and product does not
        // appear in the names.
        EXPECT_EQ(names, (std::vector<std::string>{"bin\\editor.exe", "bin\\plugins\\", "empty\\deeper\\", "help.html",
                                                   "uninstal.log", "extra.txt"}));
        EXPECT_EQ(a.Find("bin\\editor.exe")->Content, NoiseBytes(100000, 5));
        EXPECT_EQ(a.Find("help.html")->Content, textBytes);
        EXPECT_EQ(a.Find("help.html")->First().FileDate, kFixtureDate + 1);
        EXPECT_EQ(a.Find("extra.txt")->First().FileDate, kFixtureDate);
        EXPECT_TRUE(a.Find("extra.txt")->First().Attributes & faReadOnly);
        EXPECT_EQ(a.Find("empty\\deeper\\")->First().Attributes & faDirectory, faDirectory);
        for (const auto& e : a.Entries) {
            // A folder has no data to encipher, so it stays without the flag even in an archive
            // with a key.
            const bool folder = e.First().Flags & efFolder;
            EXPECT_EQ((e.First().Flags & efEncrypted) != 0, !c.key.empty() && !folder) << e.First().Name;
        }
        const TArchiveHeader& h = a.Headers[0];
        EXPECT_EQ(h.BlockSize, c.blockSize);
        // 0x10 marks the last segment, here also the first, since no segment size is set.
        EXPECT_EQ(h.Flags, 0x10 | (c.keepKey ? 0x01 : 0));
        EXPECT_EQ(h.Comment, c.comment);
        // Four files and two empty folders are counted.
        EXPECT_EQ(h.ArchiveInfo.FileCount, 6);
        // The 6 is the length of "beside", the content of extra.txt; folders and the empty log add
        // nothing.
        EXPECT_EQ(h.ArchiveInfo.Size, 100000.0 + textBytes.size() + 6);
        EXPECT_EQ(result.StoredSize, static_cast<int64_t>(h.ArchiveInfo.StoredSize));

        // Progress counts the files' bytes, rises steadily and ends at the total.
        ASSERT_FALSE(reports.empty());
        // Equal neighbours are allowed, so a report that adds no bytes passes; a step back does
        // not.
        for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
        EXPECT_EQ(reports.back().first, reports.back().second);
        EXPECT_EQ(reports.back().first, static_cast<int64_t>(100000 + textBytes.size() + 6));
    }
}

TEST(WriterRoundTrip, SameTreeMakesTheSameArchive) {
    TScratchFolder dir;
    MakeFolder(dir / "in");
    // Each file holds its own name, so the three differ in content as well as in name.
    for (const char* name : {"zeta.txt", "alpha.txt", "Mid.txt"}) MakeFile(dir / (std::string("in\\") + name), name);
    TWriterOptions o;
    // A fixed id leaves nothing in the archive that differs between two runs over the same tree.
    o.ArchiveId = 42;
    WriteArchive(dir / "1.arc", {dir / "in"}, o);
    WriteArchive(dir / "2.arc", {dir / "in"}, o);
    EXPECT_EQ(ReadFileBytes(dir / "1.arc"), ReadFileBytes(dir / "2.arc"));
    // Without a fixed id every archive gets its own, so segments never mix.
    o.ArchiveId = 0;
    WriteArchive(dir / "3.arc", {dir / "in"}, o);
    WriteArchive(dir / "4.arc", {dir / "in"}, o);
    EXPECT_NE(WalkArchive({dir / "3.arc"}).Headers[0].ArchiveId, WalkArchive({dir / "4.arc"}).Headers[0].ArchiveId);
}
