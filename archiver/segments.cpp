// Moving between the segment files of a split archive: noticing a segment's end,
// finding and checking segment n, asking for disks and files that are not where their
// names say, finding the last segment for the byte total.
#include "archiver/custom_extractor.h"
#include "archiver/damaged_archive.h"
#include "archiver/support/dialogs.h"
#include "archiver/support/files.h"
#include "archiver/text_format.h"
#include "platform/files.h"

namespace {

constexpr uint16_t kLastSegmentNumber = 0xFFFF;

}  // namespace

// The end is the archive's start in this file plus the size its header states: with a start of
// 100000 and a size of 900000, position 1000000 is the end. The sum is made in 64 bits so that it
// cannot overflow.
bool TCustomExtractor::AtSegmentEnd(TStream* stream) {
    if (stream == nullptr) return false;
    return stream->Position() >= static_cast<int64_t>(ArchiveStart()) + FHeader.SegmentSize;
}

// Returns true only when it has moved on; FArchiveStream and FHeader then belong to the next
// segment, and values taken from the old ones no longer hold.
bool TCustomExtractor::CheckSegmentEnd() {
    if (!AtSegmentEnd(FArchiveStream.get()) || (FHeader.Flags & hfLastSegment) != 0 ||
        FOptions.Contains(oOpenSingleSegment))
        return false;
    // No segment can follow; going on would wrap round to segment 0 and 1 again.
    if (FHeader.SegmentNumber == kLastSegmentNumber)
        RaiseDamagedArchive("segment 65535 of " + Quoted(FFileName) + " is not marked as the last segment");
    OpenSegment(static_cast<uint16_t>(FHeader.SegmentNumber + 1));
    return true;
}

// Makes segment n the current one, and does nothing if it already is. If the expected file is
// missing or belongs to another archive, the user is asked, and the asking methods return only
// with FFileName set to a matching file or leave by an exception.
void TCustomExtractor::OpenSegment(uint16_t number) {
    if (FHeader.SegmentNumber == number) return;
    // The time the user spends finding a disk is not the operation's.
    UpdateTimer();
    CloseArchiveFile();
    FFileName = SegmentFileName(number);
    // The probe reads into a local header because FHeader must keep the archive's id, against
    // which candidates are compared.
    TArchiveHeader header;
    if (!IsSegmentOfArchive(FFileName, header) || header.SegmentNumber != number) {
        if (IsRemovableDrive(FArchiveDrive))
            AskInsertDisk(number);
        else
            AskLocateSegment(number);
    }
    OpenArchiveFile();
    try {
        CheckLoadedHeader();
    } catch (...) {
        CloseArchiveFile();
        throw;
    }
    // The stream stands behind the header here, where the segment's first record begins.
    FRecordStart = FArchiveStream->Position();
    UpdateArchiveTotal();
    if (OnSegmentChanged) OnSegmentChanged(this);
    if (FState.Contains(asReadingData) || FState.Contains(asSkippingEntry)) {
        // The file in progress goes on here: its continuation record comes first.
        const TFileEntry previous = FCurrentEntry;
        ReadWalkRecord();
        CheckNextSegmentEntry(previous, FCurrentEntry);
    }
    StartTimer();
}

void TCustomExtractor::GoToFirstSegment() {
    if (!FOptions.Contains(oOpenSingleSegment)) OpenSegment(1);
}

// Probes upward from the current segment until a header carries the last-segment flag, then leaves
// that segment open as the current one. Starting at segment 1 with 002 unmarked and 003 marked, it
// stops at 3. If 003 is missing it also stops at 3, and that number supplies the name suggested to
// the user.
void TCustomExtractor::FindLastSegment() {
    if ((FHeader.Flags & hfLastSegment) != 0 || FOptions.Contains(oOpenSingleSegment)) return;
    UpdateTimer();
    uint16_t number = FHeader.SegmentNumber;
    CloseArchiveFile();
    bool found = false;
    // Segment numbers end at 65535: probing stops there rather than wrapping round.
    while (number < kLastSegmentNumber) {
        ++number;
        FFileName = SegmentFileName(number);
        TArchiveHeader header;
        if (!IsSegmentOfArchive(FFileName, header)) break;
        if ((header.Flags & hfLastSegment) != 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        if (IsRemovableDrive(FArchiveDrive))
            AskInsertLastDisk();
        else
            AskLocateLastSegment(number);
    }
    OpenArchiveFile();
    try {
        CheckLoadedHeader();
    } catch (...) {
        CloseArchiveFile();
        throw;
    }
    StartTimer();
}

void TCustomExtractor::AfterHeaderRead() {
    CheckLoadedHeader();
    FElapsedMs = 0;
    if (FOptions.Contains(oOpenSingleSegment)) {
        // Progress counts files instead.
        FArchiveTotal = 0;
        return;
    }
    // A first segment that holds less than the whole archive, say 700 of 2000 stored bytes,
    // already states the full total, so the last segment need not be found. If the two are equal,
    // its header alone does not show whether more follows.
    if (FHeader.SegmentNumber == 1 && FHeader.SegmentInfo.StoredSize < FHeader.ArchiveInfo.StoredSize) {
        FArchiveTotal = FHeader.ArchiveInfo.StoredSize;
        return;
    }
    FindLastSegment();
    FArchiveTotal = FHeader.ArchiveInfo.StoredSize;
}

// Segments belong together by their ArchiveId, not by file name. On success header holds the
// candidate's values, from which callers check the number or the last-segment flag.
bool TCustomExtractor::IsSegmentOfArchive(const std::string& fileName, TArchiveHeader& header) {
    return ReadHeaderOf(fileName, header) && header.ArchiveId == FHeader.ArchiveId;
}

bool TCustomExtractor::IsLastSegmentOfArchive(const std::string& fileName) {
    TArchiveHeader header;
    return IsSegmentOfArchive(fileName, header) && (header.Flags & hfLastSegment) != 0;
}

// The first record of the new segment must continue the same file; name, full size and date have
// to agree, or blocks of two different files would be joined.
void TCustomExtractor::CheckNextSegmentEntry(const TFileEntry& previous, const TFileEntry& next) {
    if (previous.Name != next.Name || previous.FileSizes.Size != next.FileSizes.Size ||
        previous.FileDate != next.FileDate)
        throw EArchiver(Messages()->WrongNextSegment);
}

// Asks until the drive holds the wanted segment; declining the built-in query ends it with EAbort.
// The answer goes straight into FArchiveDrive, because SegmentFileName builds the path to test
// from it.
void TCustomExtractor::AskInsertDisk(uint16_t number) {
    const std::string prompt = FormatText(Messages()->InsertDisk, {number, FArchiveDrive});
    for (;;) {
        // Kept so that an answer such as "B" or an empty one can be undone before the drive is
        // used.
        const std::string old = FArchiveDrive;
        if (OnInsertDisk)
            OnInsertDisk(this, number, FArchiveDrive);
        else if (!InputQuery(Messages()->SystemMessage, prompt, FArchiveDrive))
            throw EAbort();
        // Only a drive ("B:") is taken; anything else means the same drive again.
        if (FArchiveDrive.size() < 2 || FArchiveDrive[1] != ':') FArchiveDrive = old;
        if (!FArchiveDrive.empty() && CheckDriveReady(FArchiveDrive[0])) {
            TArchiveHeader header;
            if (IsSegmentOfArchive(SegmentFileName(number), header) && header.SegmentNumber == number) break;
        }
    }
    FFileName = SegmentFileName(number);
}

void TCustomExtractor::AskLocateSegment(uint16_t number) {
    std::string name;
    for (;;) {
        const std::string prompt = FormatText(Messages()->LocateSegment, {number, FArchiveBase});
        // Built anew in each round, so a wrong answer is not offered again. The call also sets
        // FCurrentSegment, on which ArchiveStart depends.
        name = SegmentFileName(number);
        if (OnLocateSegment)
            OnLocateSegment(this, number, name);
        else if (!QueryText(prompt, name))
            throw EAbort();
        TArchiveHeader header;
        if (IsSegmentOfArchive(name, header) && header.SegmentNumber == number) break;
        MessageDialog(FormatText(Messages()->WrongSegment, {number, FArchiveBase}), mtWarning, mbOK, 0);
    }
    // The next segments are looked for beside this one, under its base name.
    FFileName = name;
    // If the user picks "D:\moved\game-003.mmm", segment 4 is then expected at
    // "D:\moved\game-004.mmm".
    SplitArchiveName();
}

void TCustomExtractor::AskInsertLastDisk() {
    const std::string prompt = FormatText(Messages()->InsertLastSegment, {FArchiveDrive});
    for (;;) {
        const std::string old = FArchiveDrive;
        if (OnInsertLastDisk)
            OnInsertLastDisk(this, FArchiveDrive);
        else if (!InputQuery(Messages()->SystemMessage, prompt, FArchiveDrive))
            throw EAbort();
        if (FArchiveDrive.size() < 2 || FArchiveDrive[1] != ':') FArchiveDrive = old;
        if (FArchiveDrive.empty() || !CheckDriveReady(FArchiveDrive[0])) continue;
        // The last segment may carry any name of the pattern on the inserted disk.
        platform::FileSearch search(FArchiveDrive + FArchiveDir + FArchiveBase + "*.mmm", faAnyFile);
        platform::TSearchRec found;
        // The flag in the header decides, not the number in the name. A disk without such a
        // segment leads to the question being asked again.
        while (search.Next(found)) {
            if ((found.Attr & faDirectory) != 0) continue;
            const std::string candidate = FArchiveDrive + FArchiveDir + found.Name;
            if (IsLastSegmentOfArchive(candidate)) {
                FFileName = candidate;
                return;
            }
        }
    }
}

// The number only serves to suggest a name. A segment of this archive with the last-segment flag
// is accepted whatever its number.
void TCustomExtractor::AskLocateLastSegment(uint16_t number) {
    std::string name;
    for (;;) {
        const std::string prompt = FormatText(Messages()->LocateLastSegment, {FArchiveBase});
        name = SegmentFileName(number);
        if (OnLocateLastSegment)
            OnLocateLastSegment(this, name);
        else if (!QueryText(prompt, name))
            throw EAbort();
        if (IsLastSegmentOfArchive(name)) break;
        MessageDialog(Messages()->WrongLastSegment, mtWarning, mbOK, 0);
    }
    FFileName = name;
    SplitArchiveName();
}

void TCustomExtractor::CheckLoadedHeader() {
    if (FHeader.BlockSize <= 0 || FHeader.BlockSize > kLargestArchiveBlockSize)
        RaiseDamagedArchive(Quoted(FFileName) + " states a block size of " + std::to_string(FHeader.BlockSize) +
                            " bytes; a block holds 1 to " + std::to_string(kLargestArchiveBlockSize) + " bytes");
    // A size below the header's own would put the segment's end before its first record, and
    // AtSegmentEnd would report the end straight after the header.
    if (FHeader.SegmentSize < GetHeaderSize())
        RaiseDamagedArchive(Quoted(FFileName) + " states " + std::to_string(FHeader.SegmentSize) +
                            " bytes of archive data, fewer than its own header of " +
                            std::to_string(GetHeaderSize()) + " bytes");
}

// Loads and checks the header without looking for the byte total, unlike AfterHeaderRead, so it
// does not move to another segment.
void TCustomExtractor::LoadCheckedHeader() {
    LoadHeader();
    CheckLoadedHeader();
    FRecordStart = FArchiveStream->Position();
}
