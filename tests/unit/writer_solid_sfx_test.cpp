// Solid archives (the files packed as one inner archive stored as the only entry)
// and archives behind a self-extracting stub, read back through the container.
#include <gtest/gtest.h>

#include <algorithm>

#include "archiver/archive_writer.h"
#include "archiver/sfx_generator.h"
#include "archiver/support/files.h"
#include "platform/drive_map.h"
#include "support/archive_walk.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;

namespace {

// Packs a small folder tree, then reads the result back through the container and compares it with
// what went in. MakeTree and ExpectTree are a pair, one building the input and the other stating
// names and content a walk must give back, so they change together. A solid archive takes two
// walks: the outer one yields a single entry, whose content is written to inner.arc and walked
// again. With a stub in front, the sizes read from the finished executable say where the first
// walk starts.
void MakeTree(const TScratchFolder& dir) {
    MakeFolder(dir / "in");
    MakeFolder(dir / "in\\docs");
    // Holds no file, so it is listed as an entry of its own, "void\\"; docs is known only through
    // the path of its file.
    MakeFolder(dir / "in\\void");
    std::string text;
    // Repeats every 97 rows and comes to 20690 bytes, far more than the BlockSize of 2048 the
    // tests set.
    for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i % 97) + "\n";
    MakeFile(dir / "in\\docs\\readme.txt", text);
    MakeFile(dir / "in\\noise.bin", NoiseBytes(7000, 3));
    MakeFile(dir / "in\\uninstal.log", "");
}

void ExpectTree(const TWalkedArchive& a) {
    std::vector<std::string> names;
    for (const auto& e : a.Entries) names.push_back(e.First().Name);
    // Compares order as well as names: the empty folder comes after the files.
    EXPECT_EQ(names, (std::vector<std::string>{"docs\\readme.txt", "noise.bin", "uninstal.log", "void\\"}));
    ASSERT_NE(a.Find("noise.bin"), nullptr);
    EXPECT_EQ(a.Find("noise.bin")->Content, NoiseBytes(7000, 3));
}

size_t LeftoverSolidFiles() {
    return FolderNames(GetTempDirectory() + "~Archiv-solid-").size();
}

}  // namespace

TEST(WriterSolid, InnerArchiveIsTheOneEntryOfTheOuter) {
    struct Case {
        const char* what;
        std::string key;
        int64_t segmentSize;
    };
    // Noise hardly shrinks, so its 7000 bytes alone overflow a segment of 2500; size 0 means no
    // splitting.
    const Case cases[] = {{"plain", "", 0}, {"enciphered and split", "solid key 123", 2500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder dir;
        MakeTree(dir);
        // A temporary folder of its own: other tests and programs pack solid archives
        // into the shared one while this one counts what is left there.
        MakeFolder(dir / "tmp");
        // Has to outlive WriteArchive and both counts, or they would look into different folders.
        const TTempFolderScope temp(dir / "tmp");
        EXPECT_EQ(GetTempDirectory(), dir / "tmp\\");
        const size_t leftovers = LeftoverSolidFiles();
        TWriterOptions o;
        o.Solid = true;
        o.BlockSize = 2048;
        o.Key = c.key;
        o.SegmentSize = c.segmentSize;
        o.Comment = "outer";
        const TWriterResult result = WriteArchive(dir / "solid.arc", {dir / "in"}, o);
        EXPECT_EQ(c.segmentSize > 0, result.SegmentFiles.size() > 1);
        EXPECT_EQ(LeftoverSolidFiles(), leftovers) << "the temporary inner archive is gone";

        const auto outer = WalkArchive(result.SegmentFiles, 0, c.key);
        // Stops here on a wrong count, since Entries[0] is read below.
        ASSERT_EQ(outer.Entries.size(), 1u);
        for (const auto& h : outer.Headers) {
            EXPECT_TRUE(h.Flags & 0x04) << "hfSolid";
            EXPECT_GT(h.SegmentInfo.FileCount, 0) << "the solid stream is present";
        }
        EXPECT_EQ(outer.Headers[0].Comment, "outer");

        WriteFileBytes(dir / "inner.arc", outer.Entries[0].Content);
        // Walked without a key even in the enciphered case: only the outer archive is enciphered.
        const auto inner = WalkArchive({dir / "inner.arc"});
        ASSERT_EQ(inner.Headers.size(), 1u);
        EXPECT_EQ(inner.Headers[0].Flags, 0x10) << "one segment, not solid";
        EXPECT_EQ(inner.Headers[0].ArchiveId, outer.Headers[0].ArchiveId);
        ExpectTree(inner);
    }
}

#ifdef VARNEL_SFX_STUB
namespace {

std::string StubPath() {
#ifdef _WIN32
    // Wine shows the Unix root as drive Z:, so the Unix path only needs the drive and backslashes.
    std::string path = std::string("Z:") + VARNEL_SFX_STUB;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
#else
    return platform::FromNativePath(VARNEL_SFX_STUB);
#endif
}

}  // namespace

TEST(WriterSfx, ArchiveStartsWhereTheStubsVersionStringsSay) {
    struct Case {
        const char* what;
        int64_t segmentSize;
        bool solid;
    };
    const std::vector<uint8_t> stub = ReadFileBytes(StubPath());
    // The split size leaves 3000 bytes behind the stub in the first segment, too few for 7000
    // bytes of noise, so a second one must follow.
    const Case cases[] = {{"one file", 0, false},
                          {"split", static_cast<int64_t>(stub.size()) + 3000, false},
                          {"solid", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder dir;
        MakeTree(dir);
        TWriterOptions o;
        o.SfxStub = StubPath();
        o.BlockSize = 2048;
        o.SegmentSize = c.segmentSize;
        o.Solid = c.solid;
        const TWriterResult result = WriteArchive(dir / "setup.exe", {dir / "in"}, o);

        TCustomSFXGenerator generator(nullptr);
        // Starts at -1 so that the expected tag of 0 can only come from GetSFXSizes.
        int32_t code = -1, tag = -1;
        generator.GetSFXSizes(dir / "setup.exe", code, tag);
        EXPECT_EQ(code, static_cast<int32_t>(stub.size()));
        EXPECT_EQ(tag, 0);
        const auto bytes = ReadFileBytes(dir / "setup.exe");
        ASSERT_GT(bytes.size(), stub.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2), (std::vector<uint8_t>{'M', 'Z'}));
        if (c.segmentSize > 0) {
            EXPECT_GT(result.SegmentFiles.size(), 1u);
            EXPECT_EQ(result.SegmentFiles[1], dir / "setup-002.mmm");
            // The limit covers the whole file, so in setup.exe the stub counts towards it.
            for (const auto& file : result.SegmentFiles)
                EXPECT_LE(ReadFileBytes(file).size(), static_cast<size_t>(c.segmentSize));
        }

        const auto a = WalkArchive(result.SegmentFiles, code + tag);
        if (c.solid) {
            ASSERT_EQ(a.Entries.size(), 1u);
            WriteFileBytes(dir / "inner.arc", a.Entries[0].Content);
            ExpectTree(WalkArchive({dir / "inner.arc"}));
        } else {
            ExpectTree(a);
        }
    }
}

TEST(WriterSfx, StubWithoutReservedStringsOrArchiveWithoutExeNameIsRefused) {
    TScratchFolder dir;
    MakeFile(dir / "f.txt", "data");
    // An executable in its first two bytes only; the zeros after them hold no version strings.
    std::vector<uint8_t> fake = {'M', 'Z'};
    fake.resize(4096, 0);
    MakeFile(dir / "plain.exe", fake);
    TWriterOptions o;
    o.SfxStub = dir / "plain.exe";
    // Caught by hand because the message is checked too: it must name the missing string.
    try {
        WriteArchive(dir / "setup.exe", {dir / "f.txt"}, o);
        FAIL() << "accepted";
    } catch (const EArchiveWriter& e) {
        EXPECT_NE(std::string(e.what()).find("SFXCodeSize"), std::string::npos) << e.what();
    }
    // The stub is now a proper one, which leaves the .arc name as the reason to refuse.
    o.SfxStub = StubPath();
    EXPECT_THROW(WriteArchive(dir / "setup.arc", {dir / "f.txt"}, o), EArchiveWriter);
    // The two names are the inputs, f.txt and plain.exe.
    EXPECT_EQ(FolderNames(dir.Path()).size(), 2u) << "nothing written";
}
#endif
