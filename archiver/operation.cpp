/*
 * Brackets an archive operation and reports its progress. StartOperation and FinishOperation may
 * nest: FOperationLevel counts them, and only the outermost pair handles the counters, the buffers
 * and the start and finish events. In between, UpdateProgress turns the file or byte counters into
 * a percentage and then calls ShowTiming, which derives speed and remaining time from the tick
 * counter.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include "archiver/archiver_root.h"
#include "archiver/support/datetime.h"

namespace {

// Round to the nearest integer, halves to the even neighbour, saturating at the
// 32-bit range so that no figure can overflow what carries it.
int32_t RoundHalfEven(long double x) {
    constexpr long double lo = std::numeric_limits<int32_t>::min();
    constexpr long double hi = std::numeric_limits<int32_t>::max();
    if (std::isnan(x)) return 0;
    // Both limits are tested before the cast, which is undefined for a value outside the range;
    // NaN compares false with either, hence its own test.
    if (x <= lo) return std::numeric_limits<int32_t>::min();
    if (x >= hi) return std::numeric_limits<int32_t>::max();
    long double whole = std::floor(x);
    const long double fraction = x - whole;
    // 2.5 stays 2 and 3.5 becomes 4. For -2.5 the floor is -3 and fmod gives -1, so the test is
    // for non-zero rather than for 1, and the result is -2.
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
    return static_cast<int32_t>(whole);
}

}  // namespace

void TArchiverRoot::StartOperation() {
    ++FOperationLevel;
    if (FOperationLevel != 1) return;
    FTotalBytes = 0;
    FProcessedBytes = 0;
    FFilesDone = 0;
    FContinueYesToAll = false;
    FElapsedMs = 0;
    StartTimer();
    try {
        AllocateBuffers();
        if (OnStartOperation) OnStartOperation(this);
        UpdateProgress();
    } catch (...) {
        // The level is already 1, so this brings it back to 0 and frees the buffers;
        // OnFinishOperation fires even after a failed start.
        FinishQuietly();
        throw;
    }
}

void TArchiverRoot::FinishOperation() {
    if (FOperationLevel == 0) return;
    --FOperationLevel;
    if (FOperationLevel != 0) return;
    // The counters are reset and the key forgotten even when the handler fails.
    struct Reset {
        TArchiverRoot& self;
        ~Reset() {
            self.FTotalBytes = 0;
            self.FOperation = opNone;
            if ((self.FHeader.Flags & hfKeepKey) == 0) self.ForgetCryptKey();
        }
    } reset{*this};
    FreeBuffers();
    // Elapsed time and speed are final before the handler runs, and FTotalBytes is still readable
    // there, since Reset acts on leaving.
    UpdateTimer();
    if (OnFinishOperation) OnFinishOperation(this);
}

void TArchiverRoot::FinishQuietly() noexcept {
    try {
        FinishOperation();
    } catch (...) {
        // Called on the way out of a failure, which is the one to report.
    }
}

void TArchiverRoot::UpdateProgress() {
    long double percent = 0;
    if (FOptions.Contains(oOpenSingleSegment)) {
        const int32_t count = FHeader.SegmentInfo.FileCount;
        if (count > 0) percent = static_cast<long double>(FFilesDone) / count * 100;
    } else if (FTotalBytes > 0) {
        percent = FProcessedBytes / FTotalBytes * 100;
    }
    FPercent = RoundHalfEven(percent);
    // Work done in two passes shares one scale: 80 percent shows as 40 in the first half and 90 in
    // the second.
    if (FState.Contains(asFirstHalf))
        FPercent = FPercent / 2;
    else if (FState.Contains(asSecondHalf))
        FPercent = FPercent / 2 + 50;
    if (OnFileProgress) OnFileProgress(this, FPercent);
    ShowTiming();
}

void TArchiverRoot::UpdateArchiveTotal() {
    if (FOperation != opExtract && FOperation != opList) return;
    const long double total = FHeader.ArchiveInfo.StoredSize;
    if (total > FArchiveTotal) {
        // FTotalBytes follows only while it equals the old archive total; a total set to something
        // else is kept.
        if (FTotalBytes == FArchiveTotal) FTotalBytes = total;
        FArchiveTotal = total;
        UpdateProgress();
    }
}

void TArchiverRoot::StartTimer() { FLastTick = TickCount(); }

void TArchiverRoot::UpdateTimer() {
    const uint32_t now = TickCount();
    // The counter wraps after 49 days; unsigned differences stay right across it.
    FElapsedMs = static_cast<int32_t>(static_cast<uint32_t>(FElapsedMs) + (now - FLastTick));
    FSpeed = FElapsedMs > 0 ? FProcessedBytes / FElapsedMs : FProcessedBytes;
    FLastTick = now;
}

void TArchiverRoot::ShowTiming() {
    UpdateTimer();
    long double remaining = 0;
    if (FSpeed != 0 && FProcessedBytes < FTotalBytes) remaining = (FTotalBytes - FProcessedBytes) / FSpeed;
    if (OnShowTiming)
        OnShowTiming(this, MillisecondsToDateTime(FElapsedMs), MillisecondsToDateTime(RoundHalfEven(remaining)));
    // Restarting the clock here keeps the time spent in the OnShowTiming handler out of
    // FElapsedMs.
    StartTimer();
}
