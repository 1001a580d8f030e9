// The operation bracket, progress and timing, the byte total after a segment change,
// and the error action.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "archiver/archiver_exceptions.h"
#include "archiver/support/datetime.h"
#include "platform/dialogs.h"
#include "support/root_probe.h"

using fixtures::TRootProbe;

TEST(ArchiverRootProgress, PercentOfBytesRoundsHalvesToEven) {
    struct Case {
        // The byte counts are floating-point values, so the quotient keeps its fraction until the
        // final rounding.
        long double processed, total;
        TArchiverStates state;
        int32_t percent;
    };
    // An exact half goes to the even neighbour: 12.5 gives 12, 37.5 gives 38 and 62.5 gives 62. In
    // a half state the share counts half: 37.5 / 2 is 18.75, so 19, and the second half adds 50
    // for 68.75, so 69. A total of 0 is not divided by; it gives 0, or 50 at the start of the
    // second half.
    const Case cases[] = {
        {1, 8, {}, 12},  // 12.5
        {3, 8, {}, 38},  // 37.5
        {5, 8, {}, 62},  // 62.5
        {1, 3, {}, 33},
        {2, 3, {}, 67},
        {8, 8, {}, 100},
        {12, 8, {}, 150},  // not clamped
        {3, 8, {asFirstHalf}, 19},
        {3, 8, {asSecondHalf}, 69},
        {8, 8, {asSecondHalf}, 100},
        {3, 8, {asFirstHalf, asSecondHalf}, 19},  // the first half wins
        {5, 0, {}, 0},
        {5, 0, {asSecondHalf}, 50},
    };
    auto c = TRootProbe::Make();
    std::vector<int32_t> reported;
    c->OnFileProgress = [&](TComponent*, int32_t percent) { reported.push_back(percent); };
    for (const Case& k : cases) {
        c->FProcessedBytes = k.processed;
        c->FTotalBytes = k.total;
        c->FState = k.state;
        c->UpdateProgress();
        EXPECT_EQ(c->Percent(), k.percent) << static_cast<double>(k.processed) << "/" << static_cast<double>(k.total);
        EXPECT_EQ(reported.back(), k.percent);
    }
}

TEST(ArchiverRootProgress, SingleSegmentCountsFiles) {
    auto c = TRootProbe::Make();
    c->SetOptions(c->Options() + TOptions{oOpenSingleSegment});
    c->FTotalBytes = 8;
    c->FProcessedBytes = 4;
    // One file done while the bytes stand at 4 of 8. The byte share would be 50, so the 33 below
    // (1 of 3) shows that files are counted. A segment with 0 files gives 0 and no division.
    c->FFilesDone = 1;
    c->FHeader.SegmentInfo.FileCount = 0;
    c->UpdateProgress();
    EXPECT_EQ(c->Percent(), 0);
    c->FHeader.SegmentInfo.FileCount = 3;
    c->UpdateProgress();
    EXPECT_EQ(c->Percent(), 33);
}

TEST(ArchiverRootBracket, OnlyTheOutermostLevelActs) {
    auto c = TRootProbe::Make();
    std::vector<std::string> events;
    c->OnStartOperation = [&](TComponent*) { events.push_back("start"); };
    c->OnFinishOperation = [&](TComponent*) { events.push_back("finish"); };
    c->OnFileProgress = [&](TComponent*, int32_t p) { events.push_back("progress " + std::to_string(p)); };
    c->FHeader.BlockSize = 4096;
    c->FTotalBytes = 8;  // left over from before: the first report must still be 0
    c->FProcessedBytes = 8;
    c->FFilesDone = 4;

    c->StartOperation();
    EXPECT_EQ(c->OperationLevel(), 1);
    // The outermost start sizes the buffers by the block size in the header, and the outermost
    // finish releases them.
    EXPECT_EQ(c->FReadBuffer.size(), 4096u);
    c->StartOperation();
    // Set while two levels are open. The inner finish must leave the total alone, as the outer
    // operation still needs it; only the step down to 0 resets it.
    c->FTotalBytes = 100;
    c->FinishOperation();
    EXPECT_EQ(c->OperationLevel(), 1);
    EXPECT_EQ(c->TotalBytes(), 100);
    c->FinishOperation();
    EXPECT_EQ(c->OperationLevel(), 0);
    EXPECT_EQ(c->TotalBytes(), 0);
    EXPECT_TRUE(c->FReadBuffer.empty());
    c->FinishOperation();  // unbalanced: stays at 0
    EXPECT_EQ(c->OperationLevel(), 0);
    // Two starts and three finishes give one event each. The single report of 0 shows that the old
    // counts, 8 of 8 bytes, were cleared before progress was first shown.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "progress 0", "finish"}));
    EXPECT_EQ(c->FilesDone(), 0);
}

TEST(ArchiverRootBracket, FailingStartClosesTheBracketAgain) {
    auto c = TRootProbe::Make();
    int finished = 0;
    // The handler throws when the level is already raised. StartOperation undoes its own work
    // before it passes the exception on, so a caller must not call FinishOperation after a failed
    // start.
    c->OnStartOperation = [](TComponent*) { throw Exception("no start"); };
    c->OnFinishOperation = [&](TComponent*) { ++finished; };
    c->FHeader.BlockSize = 1024;
    EXPECT_THROW(c->StartOperation(), Exception);
    EXPECT_EQ(c->OperationLevel(), 0);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(c->FReadBuffer.empty());
}

TEST(ArchiverRootBracket, RunOperationClosesTheBracketOnEveryWayOut) {
    auto c = TRootProbe::Make();
    int finished = 0;
    c->OnFinishOperation = [&](TComponent*) { ++finished; };
    // No FileName: the bracket's EnsureOpen fails, and the bracket still closes.
    EXPECT_THROW(c->RunOperation(opExtract, [] {}), EArchiver);
    // The finish event fires although the work never ran. Handlers cannot take it as a sign of
    // success.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(c->OperationLevel(), 0);
    EXPECT_EQ(c->Operation(), opNone);
}

TEST(ArchiverRootTiming, ElapsedTimeSurvivesTheCounterWrapping) {
    auto c = TRootProbe::Make();
    std::vector<std::pair<TDateTime, TDateTime>> shown;
    c->OnShowTiming = [&](TComponent*, TDateTime elapsed, TDateTime remaining) {
        shown.emplace_back(elapsed, remaining);
    };
    // The counter stands 16 ms before its 32-bit wrap. Unsigned subtraction gives 0x10 -
    // 0xFFFFFFF0 = 32, where a signed or wider calculation would give a large negative time.
    c->Tick = 0xFFFFFFF0u;
    c->StartOperation();
    c->FTotalBytes = 3000;
    c->FProcessedBytes = 1000;
    c->Tick = 0x10;  // 32 ms later, across the wrap
    c->UpdateProgress();
    EXPECT_EQ(c->ElapsedMs(), 32);
    EXPECT_DOUBLE_EQ(static_cast<double>(c->Speed()), 1000.0 / 32);
    // The first timing comes from StartOperation and the second from UpdateProgress. The second is
    // the one with numbers: 1000 bytes in 32 ms are 31.25 per ms, so the other 2000 need 64 ms.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].first, MillisecondsToDateTime(32));
    EXPECT_EQ(shown[1].second, MillisecondsToDateTime(64));  // 2000 bytes at 31.25 per ms

    // Time spent waiting for the user is left out.
    c->UpdateTimer();
    // UpdateTimer has booked the time up to now, and StartTimer takes a new starting point after
    // the wait. The 5000 ms fall between the two and count for nothing: 32 + 8 = 40.
    c->Tick += 5000;
    c->StartTimer();
    c->Tick += 8;
    c->ShowTiming();
    EXPECT_EQ(c->ElapsedMs(), 40);
    c->FinishOperation();
}

TEST(ArchiverRootTiming, NothingRemainsWhenDoneOrWithoutSpeed) {
    auto c = TRootProbe::Make();
    // No remaining time is negative, so -1 shows whether the event fired at all.
    TDateTime lastRemaining = -1;
    c->OnShowTiming = [&](TComponent*, TDateTime, TDateTime remaining) { lastRemaining = remaining; };
    c->FTotalBytes = 100;
    c->FProcessedBytes = 0;
    c->ShowTiming();
    EXPECT_EQ(lastRemaining, MillisecondsToDateTime(0));
    // More processed than the total would leave -50 bytes. The remaining time stops at 0 and does
    // not go negative.
    c->FProcessedBytes = 150;
    c->Tick += 10;
    c->ShowTiming();
    EXPECT_EQ(lastRemaining, MillisecondsToDateTime(0));
}

TEST(ArchiverRootBracket, ArchiveTotalRisesOnlyWhileExtractingOrListing) {
    auto c = TRootProbe::Make();
    int reports = 0;
    c->OnFileProgress = [&](TComponent*, int32_t) { ++reports; };
    c->FArchiveTotal = 100;
    c->FTotalBytes = 100;
    c->FHeader.ArchiveInfo.StoredSize = 500;

    c->FOperation = opNone;
    // The header already names a larger total, yet neither a figure nor the display changes,
    // because no operation is extracting or listing.
    c->UpdateArchiveTotal();
    EXPECT_EQ(c->ArchiveTotal(), 100);
    EXPECT_EQ(reports, 0);

    c->FOperation = opExtract;
    c->UpdateArchiveTotal();
    EXPECT_EQ(c->ArchiveTotal(), 500);
    // The byte total was equal to the old archive total of 100, so it moves along to 500. At 42 in
    // the next step it no longer matches and keeps its own value.
    EXPECT_EQ(c->TotalBytes(), 500);
    EXPECT_EQ(reports, 1);

    // A total that the operation set otherwise is left as it is; a smaller one is ignored.
    c->FOperation = opList;
    c->FTotalBytes = 42;
    c->FHeader.ArchiveInfo.StoredSize = 900;
    c->UpdateArchiveTotal();
    EXPECT_EQ(c->ArchiveTotal(), 900);
    EXPECT_EQ(c->TotalBytes(), 42);
    c->FHeader.ArchiveInfo.StoredSize = 800;
    c->UpdateArchiveTotal();
    EXPECT_EQ(c->ArchiveTotal(), 900);
    // The rise to 900 was reported, the smaller 800 was not. The archive total never goes down
    // while segments change.
    EXPECT_EQ(reports, 2);
}

namespace {

// Answers the continue question with the given results in turn and counts the asks.
struct TContinueAnswers {
    std::vector<int> Results;
    std::vector<platform::ContinueDialogParams> Asked;
    platform::DialogHook Hook() {
        return [this](const platform::DialogRequest& r) {
            platform::DialogAnswer a;
            if (r.Kind != platform::DialogKind::Continue) {
                ADD_FAILURE() << "unexpected dialog";
                return a;
            }
            // The parameters are copied, so a test can look at them after the dialog is over.
            Asked.push_back(*r.Continue);
            // The number of questions so far picks the answer. One question more than there are
            // results makes at() throw, so it cannot pass unnoticed.
            a.Result = Results.at(Asked.size() - 1);
            return a;
        };
    }
};

}  // namespace

TEST(ArchiverRootErrorAction, ContinueAndAbortDecideWithoutAsking) {
    TContinueAnswers answers;
    platform::ScopedDialogHook hook(answers.Hook());
    auto c = TRootProbe::Make();
    const std::runtime_error failure("disk full");
    c->SetErrorAction(eaContinue);
    EXPECT_TRUE(c->HandleError(failure));
    c->SetErrorAction(eaAbort);
    EXPECT_FALSE(c->HandleError(failure));
    // The list of answers is empty as well, so any question would have failed right away and not
    // only at this check.
    EXPECT_TRUE(answers.Asked.empty());
}

TEST(ArchiverRootErrorAction, HandlerSeesTheEntryAndMayChangeTheAction) {
    auto c = TRootProbe::Make();
    c->SetErrorAction(eaAbort);
    c->FCurrentEntry.Name = "bad.txt";
    std::string seenName, seenMessage;
    // Starts with a value other than the one set on the component, so the check for eaAbort proves
    // that the handler was given the current action.
    TErrorAction offered = eaAsk;
    c->OnError = [&](TComponent*, const std::exception& e, const TFileEntry& entry, TErrorAction& action) {
        seenName = entry.Name;
        seenMessage = e.what();
        offered = action;
        action = eaContinue;
    };
    // The result follows the action the handler left behind: eaAbort alone would give false,
    // eaContinue gives true.
    EXPECT_TRUE(c->HandleError(EArchiverBadCRC("Bad CRC")));
    EXPECT_EQ(seenName, "bad.txt");
    EXPECT_EQ(seenMessage, "Bad CRC");
    EXPECT_EQ(offered, eaAbort);
}

TEST(ArchiverRootErrorAction, AskShowsTheQuestionUntilYesToAll) {
    TContinueAnswers answers;
    // The answers span two operations: the first uses up Yes and Yes to All, the second the other
    // two.
    answers.Results = {platform::idYes, platform::idYesToAll, platform::idCancel, platform::idClosed};
    platform::ScopedDialogHook hook(answers.Hook());
    auto c = TRootProbe::Make();
    c->FCurrentEntry.Name = "C:\\Program Files\\Common\\Shared\\Templates\\Letters\\report.html";
    c->FCurrentEntry.FileSizes.Size = 1234;
    c->FCurrentEntry.FileDate = 45000.5;
    const Exception failure("Bad CRC: data stored in the archive is corrupted");

    c->StartOperation();
    EXPECT_TRUE(c->HandleError(failure));  // Yes
    EXPECT_TRUE(c->HandleError(failure));  // Yes to All
    EXPECT_TRUE(c->HandleError(failure));  // no question any more
    EXPECT_TRUE(c->HandleError(failure));
    c->FinishOperation();
    ASSERT_EQ(answers.Asked.size(), 2u);
    EXPECT_EQ(answers.Asked[0].ErrorText, "Bad CRC: data stored in the archive is corrupted");
    // The long path is shortened in the middle. Drive, first folder, last folder and file name
    // stay, and "..." stands for the folders between them.
    EXPECT_EQ(answers.Asked[0].EntryName, "C:\\Program Files\\...\\Letters\\report.html");
    EXPECT_EQ(answers.Asked[0].EntryDetails, platform::FormatSizeAndDate(1234, 45000.5));

    // The next operation asks again; No and the close box stop.
    c->StartOperation();
    // Yes to All ended with the previous operation, so the question is back. Both remaining
    // answers give false, and the four questions in all show that a refusal is not remembered
    // either.
    EXPECT_FALSE(c->HandleError(failure));
    EXPECT_FALSE(c->HandleError(failure));
    c->FinishOperation();
    EXPECT_EQ(answers.Asked.size(), 4u);
}

TEST(ArchiverRootErrorAction, TimeSpentOnTheQuestionIsNotCounted) {
    auto c = TRootProbe::Make();
    platform::ScopedDialogHook hook([&](const platform::DialogRequest&) {
        // Moving the clock inside the hook places the minute exactly while the question is open.
        c->Tick += 60000;  // the user thinks for a minute
        platform::DialogAnswer a;
        a.Result = platform::idYes;
        return a;
    });
    c->StartOperation();
    c->Tick += 10;
    c->HandleError(Exception("x"));
    c->Tick += 5;
    c->UpdateTimer();
    // 10 ms before the question and 5 ms after it make 15. HandleError has to stop the timer
    // before the dialog and start it again afterwards, or the result would be 60015.
    EXPECT_EQ(c->ElapsedMs(), 15);
    c->FinishOperation();
}
