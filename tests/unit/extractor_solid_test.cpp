// Solid archives: the inner archive unpacked into a temporary file while the archive
// is open, and that file gone on every way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

#ifndef _WIN32
#include <unistd.h>

#include "platform/drive_map.h"
#endif

using namespace fixtures;
using platform::DialogKind;

namespace {

// The sentence of 47 characters repeats to the requested size, so the text compresses well and
// comes out the same in every run.
std::vector<uint8_t> Text(size_t size) {
    const std::string phrase = "A solid archive keeps its files in one stream. ";
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(phrase[i % phrase.size()]);
    return bytes;
}

// A solid archive of a small tree, written before the temporary folder is redirected
// so that the writer's own temporary files play no part.
struct TSolidCase {
    // Members are initialised in the order of their declaration, and the three paths below are
    // built from Dir, so it has to stay first.
    TScratchFolder Dir;
    std::string Src = Dir / "src\\";
    std::string Archive = Dir / "solid.arc";
    std::string Temp = Dir / "tmp\\";
    TWriterResult Result;

    // Solid and BlockSize are set whatever the caller passes; Key, SegmentSize and a non-empty
    // Comment are kept. Temp is made last and stays empty, so what a test finds there later comes
    // from the extractor.
    explicit TSolidCase(TWriterOptions options = {}) {
        MakeFolder(Src);
        MakeFile(Src + "a.txt", Text(3000));
        MakeFile(Src + "noise.bin", NoiseBytes(12000, 21));
        MakeFolder(Src + "docs");
        MakeFile(Src + "docs\\z.txt", Text(900));
        options.Solid = true;
        options.BlockSize = 1024;
        if (options.Comment.empty()) options.Comment = "outer comment";
        Result = WriteArchive(Archive, {Dir / "src"}, options);
        MakeFolder(Temp);
    }

    std::unique_ptr<TExtractorProbe> Extractor() {
        auto ex = TExtractorProbe::Make();
        ex->SetFileName(Archive);
        ex->SetExtractPath(Dir / "t");
        ex->SetErrorAction(eaAbort);
        return ex;
    }

    void ExpectExtracted() {
        for (const char* name : {"a.txt", "noise.bin", "docs\\z.txt"})
            EXPECT_EQ(ReadFileBytes(Dir / ("t\\" + std::string(name))), ReadFileBytes(Src + name)) << name;
    }
};

}  // namespace

TEST(ExtractorSolid, TemporaryFileLivesWhileTheArchiveIsOpen) {
    TSolidCase c;
    // Declared after the case, so the archive is already written when the folder is redirected,
    // and the redirection ends before the scratch folder goes.
    TTempFolderScope temp(c.Temp);
    auto ex = c.Extractor();
    std::vector<std::string> comments, extractedTo;
    int offered = 0;
    // The handlers have to be in place before Open, because the solid stream is unpacked during
    // that call and not in ExtractAll.
    ex->OnShowComment = [&](TComponent*, const std::string& text) { comments.push_back(text); };
    ex->OnExtractFile = [&](TComponent*, const TFileEntry&, std::string&, bool&) { ++offered; };
    ex->OnFileExtracted = [&](TComponent*, const TFileEntry&, const std::string& dest) { extractedTo.push_back(dest); };
    ex->Open();

    EXPECT_TRUE(ex->IsSolid());
    ASSERT_EQ(ListTree(c.Temp).size(), 1u);
    // While the archive is open, FileName is the temporary file with the inner archive; Close
    // brings back the path of the outer one.
    EXPECT_EQ(ex->FileName(), c.Temp + ListTree(c.Temp)[0]);
    // rfind with position 0 can match just at the start, so a result of 0 means the name begins
    // with this prefix.
    EXPECT_EQ(ListTree(c.Temp)[0].rfind("~Archiv-", 0), 0u);
    EXPECT_EQ(comments, std::vector<std::string>{"outer comment"});
    EXPECT_EQ(offered, 0) << "the solid stream is not offered to OnExtractFile";
    // The stream does reach OnFileExtracted, with the temporary folder as its destination, though
    // OnExtractFile wasn't asked about it.
    EXPECT_EQ(extractedTo, std::vector<std::string>{c.Temp});

    ex->ExtractAll();
    c.ExpectExtracted();
    EXPECT_EQ(ListTree(c.Temp).size(), 1u) << "still open after ExtractAll";
    ex->Close();
    EXPECT_TRUE(ListTree(c.Temp).empty());
    EXPECT_EQ(ex->FileName(), c.Archive);
}

TEST(ExtractorSolid, OptionsComeBackAndTheListingShowsTheInnerArchive) {
    TSolidCase c;
    TTempFolderScope temp(c.Temp);
    auto ex = c.Extractor();
    const TOptions before =
        ex->Options() + TOptions{oCreateSolidArchives, oCompress, oCrypt, oWriteSFXCode, oEnumerateAfterOpen,
                                 oMaintainFileDirectory, oShowEmptyFolders};
    ex->SetOptions(before);
    std::vector<std::string> listed;
    ex->OnEnumeration = [&](TComponent*, const TFileEntry& e) { listed.push_back(e.Name); };
    ex->Open();
    EXPECT_EQ(listed, (std::vector<std::string>{"a.txt", "docs\\z.txt", "noise.bin"}));
    EXPECT_EQ(ex->FileList().size(), 3u);
    // The four options for writing are off while the inner archive is open and the rest are
    // untouched. Comparing the bits of the whole set also catches an option that was added.
    EXPECT_EQ(ex->Options().ToBits(),
              (before - TOptions{oCreateSolidArchives, oCompress, oCrypt, oWriteSFXCode}).ToBits());
    ex->Close();
    EXPECT_EQ(ex->Options().ToBits(), before.ToBits());
    EXPECT_TRUE(ListTree(c.Temp).empty());
}

TEST(ExtractorSolid, ProgressRunsThroughTheLowerHalfThenTheWholeScale) {
    TSolidCase c;
    TTempFolderScope temp(c.Temp);
    auto ex = c.Extractor();
    std::vector<int32_t> seen;
    ex->OnFileProgress = [&](TComponent*, int32_t p) { seen.push_back(p); };
    ex->ExtractAll();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    // The first 50 ends the unpacking of the solid stream. A run such as 0, 25, 50, 10, 60, 100
    // passes: it rises to 50, falls back, then rises to 100.
    const auto half = std::find(seen.begin(), seen.end(), 50);
    ASSERT_NE(half, seen.end());
    EXPECT_TRUE(std::all_of(seen.begin(), half, [](int32_t p) { return p <= 50; }));
    // The end of a range is exclusive, so half + 1 takes the 50 itself into the check.
    EXPECT_TRUE(std::is_sorted(seen.begin(), half + 1));
    // Then the inner archive from the start.
    ASSERT_NE(half + 1, seen.end());
    EXPECT_LT(*(half + 1), 50);
    EXPECT_TRUE(std::is_sorted(half + 1, seen.end()));
    EXPECT_EQ(seen.back(), 100);
    c.ExpectExtracted();
}

TEST(ExtractorSolid, EncipheredStreamAsksForTheKeyWhileOpeningAndCancelLeavesNothing) {
    TWriterOptions options;
    options.Key = "solid secret";
    TSolidCase c(options);
    const auto archiveBytes = ReadFileBytes(c.Archive);
    TTempFolderScope temp(c.Temp);
    auto ex = c.Extractor();
    {
        // The recorder lives in this block alone. The extractor outlives it and is used again
        // below with a handler, which shows that a cancelled opening leaves it fit for another
        // try.
        TDialogRecorder dialogs;  // cancels
        EXPECT_THROW(ex->Open(), EAbort);
        ASSERT_EQ(dialogs.Count(DialogKind::InputQuery), 1);
        EXPECT_EQ(dialogs.Seen()[0].Text, "Enter the decrypt key:");
    }
    EXPECT_TRUE(ListTree(c.Temp).empty());
    EXPECT_FALSE(ex->IsOpen());
    EXPECT_EQ(ex->FileName(), c.Archive);
    EXPECT_EQ(ReadFileBytes(c.Archive), archiveBytes);

    int asked = 0;
    ex->OnRequestCryptKey = [&](TComponent*, std::string& key) {
        ++asked;
        key = "solid secret";
    };
    ex->ExtractAll();
    // One request covers both layers: the key opens the solid stream, and the inner archive asks
    // for none.
    EXPECT_EQ(asked, 1);
    c.ExpectExtracted();
}

TEST(ExtractorSolid, DamagedSolidStreamFailsTheOpeningAndLeavesNoTemporaryFile) {
    TSolidCase c;
    // A byte inside the first block of the solid stream.
    PatchFile(c.Archive, 273 + std::string("outer comment").size() + 45 + 9 + 8 + 20, {0x5A, 0xA5});
    TTempFolderScope temp(c.Temp);
    auto ex = c.Extractor();
    // ExtractAll opens the archive first, and the damage is met there, while the stream goes into
    // the temporary file. The place patched above depends on the 13 characters of the default
    // comment, so changing that comment in TSolidCase must be matched there.
    EXPECT_THROW(ex->ExtractAll(), EArchiver);
    EXPECT_TRUE(ListTree(c.Temp).empty());
    EXPECT_FALSE(ex->IsOpen());
    EXPECT_EQ(ex->FileName(), c.Archive);
}

TEST(ExtractorSolid, SolidArchiveThatIsSplitAndEnciphered) {
    TWriterOptions options;
    options.Key = "split and solid";
    options.SegmentSize = 4000;
    TSolidCase c(options);
    // The 12000 bytes of noise can't be squeezed into two segments of 4000.
    ASSERT_GE(c.Result.SegmentFiles.size(), 3u);
    TTempFolderScope temp(c.Temp);
    auto ex = c.Extractor();
    ex->OnRequestCryptKey = [](TComponent*, std::string& key) { key = "split and solid"; };
    int changes = 0;
    ex->OnSegmentChanged = [&](TComponent*) { ++changes; };
    ex->ExtractAll();
    c.ExpectExtracted();
    // The first segment is open from the start and isn't reported. Reading the inner archive adds
    // no change, since it is a single temporary file.
    EXPECT_EQ(changes, static_cast<int>(c.Result.SegmentFiles.size()) - 1);
    ex->Close();
    EXPECT_TRUE(ListTree(c.Temp).empty());
}

// The temporary name is claimed by creating the file: whatever already sits at a name
// is passed by, never written through.
TEST(ExtractorSolid, TakenTemporaryNamesArePassedBy) {
    TSolidCase c;
    TTempFolderScope temp(c.Temp);
#ifdef _WIN32
    WriteFileBytes(c.Temp + "~Archiv-1001.tmp", Bytes("somebody else's"));
#else
    // A link to a file that does not exist yet: writing through it would create it.
    const std::string victim = platform::ToNativePath(c.Dir / "victim");
    // symlink is a system call and takes native paths; 0 means the link was made, without which
    // the test would prove nothing.
    ASSERT_EQ(symlink(victim.c_str(), platform::ToNativePath(c.Temp + "~Archiv-1001.tmp").c_str()), 0);
#endif
    auto ex = c.Extractor();
    // A fixed counter makes the names predictable: from 0x1000 the first one tried ends in 1001,
    // in hexadecimal. That one is taken, so the next, 1002, is expected.
    ex->FTickCounter = [] { return 0x1000u; };
    ex->Open();
    EXPECT_EQ(ex->FileName(), c.Temp + "~Archiv-1002.tmp");
    ex->Close();
#ifdef _WIN32
    EXPECT_EQ(ReadText(c.Temp + "~Archiv-1001.tmp"), "somebody else's");
#else
    EXPECT_FALSE(platform::FileExists(c.Dir / "victim"));
#endif
    // Close removes the file the extractor created itself, while the entry found at 1001 keeps its
    // contents or, as a link, still points to nothing.
    EXPECT_FALSE(platform::FileExists(c.Temp + "~Archiv-1002.tmp"));
}
