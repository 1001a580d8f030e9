// The extraction driver: restore actions and the overwrite question, the extraction
// events, destination paths, folder entries, and stored names that would leave the
// target folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "archiver/archive_writer.h"
#include "archiver/sfx_generator.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;
using platform::DialogKind;

namespace {

// Packs a date at 12:00:00 in the DOS layout: years since 1980 from bit 25, month from bit 21, day
// from bit 16, hour from bit 11. Dos(2019, 5, 1) gives (39 << 25) | (5 << 21) | (1 << 16) | (12 <<
// 11) = 0x4EA16000. The larger units sit in the higher bits, so a later date is a larger number.
// The year must be 1980 or later, or the unsigned subtraction wraps.
constexpr uint32_t Dos(uint32_t year, uint32_t month, uint32_t day) {
    return ((year - 1980) << 25) | (month << 21) | (day << 16) | (12u << 11);
}

// Setting the name opens nothing yet; ExtractAll or Open does that. The restore action and the
// error action keep the values a new extractor starts with: the overwrite question tests below
// rely on that default to be asked, and tests that need another action set it themselves.
std::unique_ptr<TExtractorProbe> ExtractorFor(const std::string& archive, const std::string& target) {
    auto ex = TExtractorProbe::Make();
    ex->SetFileName(archive);
    ex->SetExtractPath(target);
    return ex;
}

// Reads the total through an extractor of its own, so the value expected of ProcessedBytes does
// not come from the extractor being tested. The probe goes when the function returns, before the
// test extracts.
double StoredTotal(const std::string& archive) {
    auto probe = TExtractorProbe::Make();
    probe->SetFileName(archive);
    probe->Open();
    return static_cast<double>(probe->ArchiveTotal());
}

// The age of the file already at the destination, measured against the date of the archive's
// entry; None means that the name is free.
enum class Existing { None, Older, Same, Newer };

// One case of the table: with this action and this file in the way, Answer goes to the question
// and Extracted tells whether the new content must be there afterwards.
struct TRestoreRow {
    TRestoreAction Action;
    Existing Before;
    int Answer;  // the overwrite question's answer; kNoQuestion when none may come
    bool Extracted;
};
// Must differ from each dialog answer used in the table, because the test compares Answer with it
// to decide whether to queue an answer and how many questions to expect.
constexpr int kNoQuestion = -100;

}  // namespace

TEST(ExtractorDriver, EmptyExtractPathIsRefusedBeforeAnythingOpens) {
    TScratchFolder dir;
    WriteFileBytes(dir / "a.arc", BuildArchive({{"a.txt", Bytes("a")}}).Bytes);
    auto ex = ExtractorFor(dir / "a.arc", "");
    bool opened = false;
    // The exception alone would not show when the path is checked; this flag stays false only if
    // the check comes ahead of the opening.
    ex->OnBeforeOpen = [&](TComponent*) { opened = true; };
    try {
        ex->ExtractAll();
        FAIL() << "no exception";
    } catch (const EArchiver& e) {
        EXPECT_STREQ(e.what(), "I need a path for the extraction (property ExtractPath)");
    }
    EXPECT_FALSE(opened);
    EXPECT_FALSE(ex->IsOpen());
}

// A skipped entry must leave the old content or, with no file there, create none. For raAsk, a
// question that was closed or could not be shown counts as a no: the file stays and the run still
// finishes normally.
TEST(ExtractorDriver, RestoreActionTable) {
    const std::vector<TRestoreRow> rows = {
        {raOverwrite, Existing::None, kNoQuestion, true},
        {raOverwrite, Existing::Newer, kNoQuestion, true},
        {raSkip, Existing::None, kNoQuestion, true},
        {raSkip, Existing::Older, kNoQuestion, false},
        {raUpdate, Existing::None, kNoQuestion, true},
        {raUpdate, Existing::Older, kNoQuestion, true},
        {raUpdate, Existing::Same, kNoQuestion, false},
        {raUpdate, Existing::Newer, kNoQuestion, false},
        {raAsk, Existing::None, kNoQuestion, true},
        {raAsk, Existing::Older, platform::idYes, true},
        {raAsk, Existing::Newer, platform::idOverwriteNo, false},
        {raAsk, Existing::Older, platform::idClosed, false},
        {raAsk, Existing::Older, platform::idDialogFailed, false},
        {raExistingOnly, Existing::None, kNoQuestion, false},
        {raExistingOnly, Existing::Newer, kNoQuestion, true},
        {raUpdateExisting, Existing::None, kNoQuestion, false},
        {raUpdateExisting, Existing::Older, kNoQuestion, true},
        {raUpdateExisting, Existing::Newer, kNoQuestion, false},
    };
    TScratchFolder dir;
    WriteFileBytes(dir / "a.arc", BuildArchive({{"f.txt", Bytes("NEW")}}).Bytes);  // dated 2020-01-02 12:00
    // The same archive serves every row, so its total is read once.
    const double total = StoredTotal(dir / "a.arc");
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("row " + std::to_string(n));
        // The number goes up here, after the trace has taken it, so a failure reported for row 3
        // belongs to the folder t3. A folder for each row keeps the result of one row from being
        // the existing file of the next.
        const std::string target = dir / ("t" + std::to_string(n++) + "\\");
        MakeFolder(target);
        if (row.Before != Existing::None) {
            // Around the entry's 2020-01-02 12:00 these give 2019-05-01 for Older, the identical
            // packed time for Same and 2021-05-01 for Newer. Same matters for raUpdate, which must
            // not extract on equal dates.
            const uint32_t dos = row.Before == Existing::Older ? Dos(2019, 5, 1)
                                 : row.Before == Existing::Same ? kFixtureDosTime
                                                                 : Dos(2021, 5, 1);
            MakeFile(target + "f.txt", "OLD", dos);
        }
        // Made anew in each pass, so the count below covers this row alone and no answer is left
        // over for the next.
        TDialogRecorder dialogs;
        if (row.Answer != kNoQuestion) dialogs.Answer(row.Answer);
        auto ex = ExtractorFor(dir / "a.arc", target);
        ex->SetRestoreAction(row.Action);
        ex->ExtractAll();

        // Checked in both directions: a row without an answer also fails if a question comes up
        // that nobody expected.
        EXPECT_EQ(dialogs.Count(DialogKind::Overwrite), row.Answer == kNoQuestion ? 0 : 1);
        if (row.Extracted)
            EXPECT_EQ(ReadText(target + "f.txt"), "NEW");
        else if (row.Before == Existing::None)
            EXPECT_FALSE(platform::FileExists(target + "f.txt"));
        else
            EXPECT_EQ(ReadText(target + "f.txt"), "OLD");
        // Extracted or passed over, the entry counts in full.
        EXPECT_EQ(static_cast<double>(ex->ProcessedBytes()), total);
        EXPECT_EQ(ex->FilesDone(), 1);
    }
}

TEST(ExtractorDriver, OverwriteQuestionShowsBothFilesAndYesToAllLastsOneOperation) {
    TScratchFolder dir;
    WriteFileBytes(dir / "a.arc",
                   BuildArchive({{"a.txt", Bytes("NEW-A")}, {"b.txt", Bytes("NEW-B")}, {"c.txt", Bytes("NEW-C")}}).Bytes);
    const std::string t = dir / "t\\";
    MakeFolder(t);
    // All three names are taken, so without the yes to all there would be three questions.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) MakeFile(t + name, "OLD");

    auto ex = ExtractorFor(dir / "a.arc", t);
    {
        // The inner block ends this recorder before the second operation gets its own, which keeps
        // the two counts apart.
        TDialogRecorder dialogs;
        // A single answer is queued for three conflicts; b.txt and c.txt have to be covered by the
        // flag that it sets.
        dialogs.Answer(platform::idYesToAll);
        ex->ExtractAll();
        ASSERT_EQ(dialogs.Count(DialogKind::Overwrite), 1);
        EXPECT_EQ(dialogs.Seen()[0].Text, ShortenPath(t + "a.txt", 50));
        EXPECT_EQ(dialogs.Seen()[0].Name, "a.txt");
        // The flag is still set after the operation that set it has ended. It is the next
        // operation that must start without it, as the second block checks.
        EXPECT_TRUE(ex->YesToAllOverwrite());
    }
    EXPECT_EQ(ReadText(t + "c.txt"), "NEW-C");
    {
        // A new operation asks again.
        TDialogRecorder dialogs;
        // Fallback answers each question that has no queued answer, so a no to all three can be
        // given without counting them beforehand.
        dialogs.Fallback = {platform::idOverwriteNo, ""};
        ex->ExtractAll();
        EXPECT_EQ(dialogs.Count(DialogKind::Overwrite), 3);
        EXPECT_FALSE(ex->YesToAllOverwrite());
    }
}

// The conflict sits in the middle entry on purpose: the file before it must stay written, the one
// in conflict must keep its old content, and the one after it must not be reached.
TEST(ExtractorDriver, CancelInTheOverwriteQuestionStopsSilentlyAndKeepsWhatWasWritten) {
    TScratchFolder dir;
    WriteFileBytes(dir / "a.arc",
                   BuildArchive({{"first.txt", Bytes("1")}, {"taken.txt", Bytes("2")}, {"last.txt", Bytes("3")}}).Bytes);
    const std::string t = dir / "t\\";
    MakeFolder(t);
    MakeFile(t + "taken.txt", "OLD");
    TDialogRecorder dialogs;
    dialogs.Answer(platform::idCancel);
    auto ex = ExtractorFor(dir / "a.arc", t);
    // A cancel arrives as EAbort and not as the EArchiver that the other tests catch for a
    // refusal, so a caller can tell the user's own stop from a failure.
    EXPECT_THROW(ex->ExtractAll(), EAbort);
    EXPECT_EQ(ReadText(t + "first.txt"), "1");
    EXPECT_EQ(ReadText(t + "taken.txt"), "OLD");
    EXPECT_FALSE(platform::FileExists(t + "last.txt"));
    // The exception must unwind the operation completely, or the level would stay above 0 for the
    // next call. The archive itself stays open, ready for another try.
    EXPECT_EQ(ex->OperationLevel(), 0);
    EXPECT_TRUE(ex->IsOpen());
}

TEST(ExtractorDriver, ExtractionEventsSeeAndSteerTheDestination) {
    TScratchFolder dir;
    const auto built = BuildArchive({{"docs\\img\\a.png", Bytes("png")}, {"b.txt", Bytes("bee")},
                                     {"skip.me", Bytes("not wanted")}, {"docs\\", {}, true}});
    WriteFileBytes(dir / "a.arc", built.Bytes);
    const double total = StoredTotal(dir / "a.arc");
    auto ex = ExtractorFor(dir / "a.arc", dir / "t");
    std::vector<std::pair<std::string, std::string>> offered, extracted;
    // Both dest and accept are references, and what the handler leaves in them decides where the
    // entry goes and whether it is written. The pair is recorded before the change, so offered
    // holds the extractor's own proposal.
    ex->OnExtractFile = [&](TComponent* sender, const TFileEntry& entry, std::string& dest, bool& accept) {
        EXPECT_EQ(sender, ex.get());
        offered.emplace_back(entry.Name, dest);
        // Given without a closing backslash; OnFileExtracted must report it with one, as the
        // folder the file went to.
        if (entry.Name == "b.txt") dest = dir / "elsewhere";
        if (entry.Name == "skip.me") accept = false;
    };
    ex->OnFileExtracted = [&](TComponent*, const TFileEntry& entry, const std::string& dest) {
        extracted.emplace_back(entry.Name, dest);
    };
    std::vector<std::string> shown, logged;
    ex->OnDisplayMessage = [&](TComponent*, const std::string& m) { shown.push_back(m); };
    ex->OnAddToLog = [&](TComponent*, const std::string& m) { logged.push_back(m); };
    ex->ExtractAll();

    const std::string t = dir / "t\\";
    EXPECT_EQ(offered, (std::vector<std::pair<std::string, std::string>>{
                           {"docs\\img\\a.png", t + "docs\\img\\"}, {"b.txt", t}, {"skip.me", t}, {"docs\\", t + "docs\\"}}));
    // The folder entry fires nothing after the event and counts no file.
    EXPECT_EQ(extracted, (std::vector<std::pair<std::string, std::string>>{{"docs\\img\\a.png", t + "docs\\img\\"},
                                                                           {"b.txt", dir / "elsewhere\\"}}));
    EXPECT_EQ(ReadText(t + "docs\\img\\a.png"), "png");
    EXPECT_EQ(ReadText(dir / "elsewhere\\b.txt"), "bee");
    EXPECT_FALSE(platform::FileExists(t + "skip.me"));
    // The declined entry counts in full here, as a written one does, so progress can still reach
    // the total.
    EXPECT_EQ(static_cast<double>(ex->ProcessedBytes()), total);
    // a.png, b.txt and the declined skip.me make three; the folder entry is left out.
    EXPECT_EQ(ex->FilesDone(), 3);
    ASSERT_GE(shown.size(), 2u);
    // The message on display carries the bare file name, while the log line carries the full
    // destination path.
    EXPECT_EQ(shown[0], "Extracting a.png (3)");
    EXPECT_EQ(logged[0], "Extracting " + t + "docs\\img\\a.png (3)");
}

// The file of each entry is offered complete, under its name and still open, before it
// is closed and reported extracted; a file that fails is offered to nobody.
TEST(ExtractorDriver, ACompleteFileIsOfferedOpenBeforeItIsReportedExtracted) {
    TScratchFolder dir;
    WriteFileBytes(dir / "a.arc", BuildArchive({{"docs\\a.txt", Bytes("alpha")}, {"b.txt", Bytes("bee")}}).Bytes);
    const std::string t = dir / "t\\";
    MakeFolder(t);
    MakeFolder(t + "b.txt");  // a folder stands in the way of b.txt
    auto ex = ExtractorFor(dir / "a.arc", t);
    // The failure on b.txt has to let the run finish, so that the event list shows what happened
    // to both entries.
    ex->SetErrorAction(eaContinue);
    std::vector<std::string> events;
    ex->OnFileComplete = [&](TComponent* sender, const TFileEntry& entry, TFileStream& file) {
        EXPECT_EQ(sender, ex.get());
        // Whatever temporary name the writing may use, the file must be in place by the time a
        // handler sees it.
        EXPECT_TRUE(platform::FileExists(t + entry.Name)) << "under its own name already";
        // Still open: the stream still answers for the file written.
        EXPECT_EQ(file.Size(), entry.FileSizes.Size);
        EXPECT_NE(file.SystemHandle(), nullptr);
        events.push_back("complete " + entry.Name);
    };
    ex->OnFileExtracted = [&](TComponent*, const TFileEntry& entry, const std::string&) {
        events.push_back("extracted " + entry.Name);
    };
    ex->ExtractAll();
    // One comparison covers both rules: complete comes before extracted, and b.txt appears in
    // neither event.
    EXPECT_EQ(events, (std::vector<std::string>{"complete docs\\a.txt", "extracted docs\\a.txt"}));
    EXPECT_EQ(ReadText(t + "docs\\a.txt"), "alpha");
}

TEST(ExtractorDriver, ReadOnlyFileIsOverwrittenAndReadOnlyAgain) {
    TScratchFolder dir;
    TBuildEntry entry{"ro.txt", Bytes("NEW")};
    entry.Attributes = faReadOnly | faArchive;
    WriteFileBytes(dir / "a.arc", BuildArchive({entry}).Bytes);
    const std::string t = dir / "t\\";
    MakeFolder(t);
    MakeFile(t + "ro.txt", "OLD");
    // The old file is read-only as well, so the extractor has to get past that attribute before it
    // can put the entry's own in place.
    platform::SetFileAttributes(t + "ro.txt", faReadOnly);
    auto ex = ExtractorFor(dir / "a.arc", t);
    ex->SetRestoreAction(raOverwrite);
    // With eaAbort a failed replacement throws and ends the test, instead of being passed over and
    // showing up later as old content.
    ex->SetErrorAction(eaAbort);
    ex->ExtractAll();
    EXPECT_EQ(ReadText(t + "ro.txt"), "NEW");
    EXPECT_NE(platform::GetFileAttributes(t + "ro.txt") & faReadOnly, 0u);
    EXPECT_EQ(GetFileDateTime(t + "ro.txt"), kFixtureDate);
}

// A date that is not a whole even second packs down, reads back earlier, and so
// raUpdate extracts it again.
TEST(ExtractorDriver, UpdateExtractsAgainAFileStampedFromAnOddSecond) {
    TScratchFolder dir;
    TBuildEntry entry{"odd.txt", Bytes("x")};
    // Dates count in days, so 3.0 / 86400 is three seconds.
    entry.Date = kFixtureDate + 3.0 / 86400;  // 12:00:03
    WriteFileBytes(dir / "a.arc", BuildArchive({entry}).Bytes);
    auto ex = ExtractorFor(dir / "a.arc", dir / "t");
    ex->ExtractAll();
    // DOS times move in steps of two seconds, so 12:00:03 is stamped on the file as 12:00:02.
    EXPECT_EQ(GetFileDateTime(dir / "t\\odd.txt"), kFixtureDate + 2.0 / 86400);
    // Counting starts after the first extraction, so the 1 expected below belongs to the raUpdate
    // run alone.
    int written = 0;
    ex->OnFileExtracted = [&](TComponent*, const TFileEntry&, const std::string&) { ++written; };
    ex->SetRestoreAction(raUpdate);
    ex->ExtractAll();
    EXPECT_EQ(written, 1);
}

TEST(ExtractorDriver, DestinationPathOfStoredNames) {
    TScratchFolder dir, e, d;
    // Gives the two drive letters real folders for the length of the test, so both count as
    // existing drives in the rules below.
    TMappedDrive mapE('E', e.NativePath()), mapD('D', d.NativePath());
    // The drive that exists, the target's drive, and two that do not.
#ifdef _WIN32
    const char present = 'C', target = 'Z';
#else
    const char present = 'E', target = 'D';
#endif
    // The rules for absent drives need letters with no drive behind them, and which are free
    // depends on the machine. The search takes the first two free ones from Q to Y and the test
    // stops if there are fewer.
    std::vector<char> missing;
    for (char c = 'Q'; c <= 'Y' && missing.size() < 2; ++c)
        if (!DirectoryExists(std::string(1, c) + ":\\")) missing.push_back(c);
    ASSERT_EQ(missing.size(), 2u);
    const std::string p(1, present), t(1, target), m(1, missing[0]), m2(1, missing[1]);

    auto ex = TExtractorProbe::Make();
    // Computes the path without an archive: the entry carries nothing but its name, and the
    // extract path is set anew for each case.
    const auto dest = [&](const std::string& extractPath, const std::string& name) {
        ex->SetExtractPath(extractPath);
        TFileEntry entry;
        entry.Name = name;
        return ex->DestinationPath(entry);
    };
    EXPECT_EQ(dest(t + ":\\Inst", "docs\\img\\a.png"), t + ":\\Inst\\docs\\img\\");
    EXPECT_EQ(dest(t + ":\\Inst", "a.png"), t + ":\\Inst\\");
    // A stored name with a drive that exists is taken as it stands, and the extract path plays no
    // part.
    EXPECT_EQ(dest(t + ":\\Inst", p + ":\\Data\\a.txt"), p + ":\\Data\\");
    EXPECT_EQ(dest(t + ":\\Inst", m + ":\\Data\\a.txt"), t + ":\\Data\\");
    // With the target's drive absent too, the letter falls back to C. The relative path in the
    // next case has no drive to lend and ends the same way.
    EXPECT_EQ(dest(m2 + ":\\Inst", m + ":\\Data\\a.txt"), "C:\\Data\\");
    EXPECT_EQ(dest("Inst", m + ":\\Data\\a.txt"), "C:\\Data\\");
    // Exactly one character is replaced, whatever stands before the colon.
    EXPECT_EQ(dest(t + ":\\Inst", "AB:\\x\\a.txt"), t + "B:\\x\\");
    ex->SetOptions(ex->Options() - TOptions{oRestorePath});
    // Without oRestorePath the stored folders docs\img are dropped and the file goes straight into
    // the extract path.
    EXPECT_EQ(dest(t + ":\\Inst\\", "docs\\img\\a.png"), t + ":\\Inst\\");
}

TEST(ExtractorDriver, NamesThatClimbOutOfTheTargetAreRefusedAndWriteNothing) {
    // A colon other than a drive letter's sends the name through the drive rule to a
    // folder relative to the current one ("docs\x:y\" becomes "Cocs\x:y\").
    const std::vector<std::string> unsafe = {"..\\evil1.txt",         "a/../../evil2.txt",  "sub\\..\\..\\evil3.txt",
                                             "C:..\\evil4.txt",       std::string("..\0x\\evil5.txt", 15),
                                             "docs\\x:y\\evil6.txt", "sub\\a:evil7.txt",  ":\\evil8.txt",
                                             "AB:\\evil9.txt",         "T:x:\\evil10.txt",
                                             std::string("ok\0:evil11.txt", 14)};
    TScratchFolder dir;
    // Drive T is the scratch folder itself, so a name that got out to the root of that drive would
    // show up in the listing below.
    TMappedDrive mapT('T', dir.NativePath());
#ifdef _WIN32
    const std::string target = dir / "in\\deep\\";
#else
    const std::string target = "T:\\in\\deep\\";
#endif
    std::vector<TBuildEntry> entries;
    for (const auto& name : unsafe) entries.push_back({name, Bytes("evil")});
    // These two names contain dots but no folder that is exactly "..", so a check that merely
    // searched for two dots would wrongly refuse them.
    entries.push_back({"a..b.txt", Bytes("fine")});
    entries.push_back({"..dots", Bytes("fine")});
    WriteFileBytes(dir / "a.arc", BuildArchive(entries).Bytes);

    {
        auto ex = ExtractorFor(dir / "a.arc", target);
        ex->SetErrorAction(eaContinue);
        std::vector<std::string> failed;
        ex->OnError = [&](TComponent*, const std::exception& e, const TFileEntry& entry, TErrorAction&) {
            failed.push_back(entry.Name);
            // Two characters are compared because two of the names contain a zero character, where
            // the text from what() may end; in both it comes after the second character.
            EXPECT_NE(std::string(e.what()).find("Refused entry \"" + entry.Name.substr(0, 2)), std::string::npos);
        };
        ex->ExtractAll();
        EXPECT_EQ(failed.size(), unsafe.size());
        // Refused entries count as done too, so the number equals all entries and not just the two
        // written.
        EXPECT_EQ(ex->FilesDone(), static_cast<int32_t>(entries.size()));
    }
    // Lists the whole scratch folder and not just the target, which lies two levels down; a file
    // that climbed one or two levels would appear here.
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"a.arc", "in\\", "in\\deep\\", "in\\deep\\..dots",
                                                              "in\\deep\\a..b.txt"}));
    // The same archive again with eaAbort: now the first refused entry ends the run, and its
    // message reaches the caller as the exception.
    auto ex = ExtractorFor(dir / "a.arc", target);
    ex->SetErrorAction(eaAbort);
    try {
        ex->ExtractAll();
        FAIL() << "no exception";
    } catch (const EArchiver& e) {
        EXPECT_STREQ(e.what(),
                     "Refused entry \"..\\evil1.txt\": its \"..\" folder would place it outside the destination folder");
    }
}

// The listing that runs inside the opening is an operation of its own; the extraction
// around it still asks for the key of its enciphered entries.
TEST(ExtractorDriver, ListingDuringTheOpeningLeavesTheExtractionAskingForItsKey) {
    TScratchFolder dir;
    TBuildOptions options;
    options.Key = "listing key";
    WriteFileBytes(dir / "e.arc", BuildArchive({{"e.txt", Bytes("enciphered")}}, options).Bytes);
    auto ex = ExtractorFor(dir / "e.arc", dir / "t");
    ex->SetOptions(ex->Options() + TOptions{oEnumerateAfterOpen});
    ex->SetErrorAction(eaAbort);
    // Counts the requests, because listing and extraction each run as an operation: one request in
    // total is expected, and none would mean that the listing had switched the asking off.
    int asked = 0;
    ex->OnRequestCryptKey = [&](TComponent*, std::string& key) {
        ++asked;
        key = "listing key";
    };
    ex->ExtractAll();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadText(dir / "t\\e.txt"), "enciphered");
    // Both the inner listing and the outer extraction must have ended, leaving no operation set.
    EXPECT_EQ(ex->Operation(), opNone);
}

#ifdef VARNEL_SFX_STUB
// A self-extracting archive begins where the generator says, in segment 1 only; the
// property is cleared when the generator goes.
TEST(ExtractorDriver, SelfExtractingArchiveStartsWhereTheGeneratorSays) {
#ifdef _WIN32
    std::string stub = std::string("Z:") + VARNEL_SFX_STUB;
    std::replace(stub.begin(), stub.end(), '/', '\\');
#else
    const std::string stub = platform::FromNativePath(VARNEL_SFX_STUB);
#endif
    // The size is read from the stub itself, so the test holds for whatever stub the build
    // supplies.
    const auto stubSize = ReadFileBytes(stub).size();
    TScratchFolder dir;
    MakeFolder(dir / "in");
    MakeFile(dir / "in\\a.bin", NoiseBytes(6000, 8));
    TWriterOptions options;
    options.SfxStub = stub;
    options.BlockSize = 1024;
    // The first segment has to hold the stub as well, which leaves 3000 bytes for archive data.
    // The 6000 noise bytes hardly shrink, so they run on into further segments, as the assertion
    // after the writing requires.
    options.SegmentSize = static_cast<int64_t>(stubSize) + 3000;
    const auto result = WriteArchive(dir / "setup.exe", {dir / "in"}, options);
    ASSERT_GT(result.SegmentFiles.size(), 1u);

    // Created without an owner, so the test has to delete it; it does so while the extractor is
    // still alive, to see the property being cleared.
    auto* generator = new TCustomSFXGenerator(nullptr);
    auto ex = ExtractorFor(dir / "setup.exe", dir / "t");
    ex->SetSFXGenerator(generator);
    ex->SetErrorAction(eaAbort);
    ex->ExtractAll();
    EXPECT_EQ(ex->SFXSize(), static_cast<int32_t>(stubSize));
    EXPECT_EQ(ReadFileBytes(dir / "t\\a.bin"), NoiseBytes(6000, 8));
    // Closed before the generator goes, so no open archive still depends on it when it is deleted.
    ex->Close();
    delete generator;
    EXPECT_EQ(ex->SFXGenerator(), nullptr);

    // The counter-check: the same file, read without a generator, must fail, which shows that the
    // start offset in the first run really came from the generator.
    auto plain = ExtractorFor(dir / "setup.exe", dir / "t2");
    EXPECT_THROW(plain->ExtractAll(), EArchiver) << "without a generator the archive is looked for at offset 0";
}
#endif
