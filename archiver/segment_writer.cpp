/*
 * Writes an archive front to back into one direct file or a row of temporary segment files.
 * Records and headers go out first with provisional sizes; a part's sizes are filled in when the
 * part ends, a file's total stored size when the file ends, and the headers at Commit. Positions
 * are counted from the archive start of the current segment, so each seek adds that segment's
 * Start. The calls for a file must run BeginFile, WriteBlock for each block, EndFile, and Commit
 * comes last.
 */
#include "archiver/segment_writer.h"

#include <algorithm>
#include <limits>

#include "archiver/archive_writer.h"
#include "archiver/support/encoding.h"
#include "archiver/support/paths.h"
#include "platform/exit_cleanup.h"
#include "platform/files.h"

namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
constexpr size_t kMaxSegments = 0xFFFF;

// The stored total of a file is summed in 64 bits but its field has 32: 3000000000 is written as
// 2147483647.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::min(value, kMaxPosition)); }

}  // namespace

// The first segment is opened at once, so the other methods can rely on segments_.back() being
// there.
TSegmentWriter::TSegmentWriter(TSegmentSettings settings) : settings_(std::move(settings)) { OpenSegment(); }

TSegmentWriter::~TSegmentWriter() {
    // The temporary files remove themselves unless Commit kept them.
    direct_.reset();
}

// The limit covers the whole file, so a prefix takes its share: with a limit of 1000000 and a
// prefix of 100000 the first segment has room for 900000 bytes and a later one for 1000000.
int64_t TSegmentWriter::SegmentRoom(bool first) const {
    const int64_t prefix = first ? settings_.PrefixSize : 0;
    // Record offsets and segment sizes are 32-bit numbers counted from the archive
    // start, and readers add the start offset to them.
    int64_t room = kMaxPosition - prefix;
    if (settings_.SegmentLimit > 0) room = std::min(room, settings_.SegmentLimit - prefix);
    return room;
}

int64_t TSegmentWriter::Limit() const { return SegmentRoom(segments_.size() == 1); }

TStream& TSegmentWriter::Out() {
    if (direct_) return *direct_;
    return *segments_.back().Temp->Stream();
}

void TSegmentWriter::Write(const void* data, int32_t count) {
    Out().WriteBuffer(data, count);
    position_ += count;
}

// Used twice for each segment: when it opens, with a size of 0 and unfinished totals to reserve
// the space, and at Commit with the final values. The last-segment flag is cleared before it is
// set, so the caller's Flags cannot mark a middle segment as the last.
TArchiveHeader TSegmentWriter::HeaderOf(size_t index, bool last) const {
    TArchiveHeader h = settings_.Header;
    h.Signature = kArchiveSignature;
    h.SegmentNumber = static_cast<uint16_t>(index + 1);
    h.SegmentSize = segments_[index].DataSize;
    h.Flags = static_cast<uint8_t>((h.Flags & ~hfLastSegment) | (last ? hfLastSegment : 0));
    h.ArchiveInfo = totals_.Archive;
    if (index < totals_.Segments.size()) h.SegmentInfo = totals_.Segments[index];
    return h;
}

void TSegmentWriter::OpenSegment() {
    if (segments_.size() >= kMaxSegments)
        throw EArchiveWriter("The archive would need more than 65535 segments; choose a larger segment size");
    const bool first = segments_.empty();
    Segment segment;
    segment.Name = settings_.SegmentName(static_cast<uint16_t>(segments_.size() + 1));
    if (!settings_.DirectFile.empty()) {
        direct_ = std::make_unique<TFileStream>(settings_.DirectFile, fmOpenReadWrite | fmShareExclusive);
    } else {
        segment.Temp = std::make_unique<TWriterTempFile>(ExtractFilePath(segment.Name),
                                                         "~" + ExtractFileName(segment.Name) + ".", ".tmp");
    }
    segments_.push_back(std::move(segment));
    // The prefix has to go out before the header. Start then moves behind it, and position_ counts
    // from there, without the prefix.
    if (first && settings_.WritePrefix) {
        settings_.WritePrefix(Out());
        segments_.back().Start = settings_.PrefixSize;
    }
    totals_.Segments.emplace_back();
    position_ = 0;
    segmentHasRecords_ = false;
    WriteHeaderRecord(Out(), HeaderOf(segments_.size() - 1, false), kArchiveSignature);
    position_ = HeaderSize(settings_.Header);
}

// position_ becomes the segment's final size here, before OpenSegment resets it; HeaderOf reads
// that size at Commit.
void TSegmentWriter::CloseSegment() {
    segments_.back().DataSize = static_cast<int32_t>(position_);
    if (direct_)
        direct_.reset();
    else
        segments_.back().Temp->Close();
}

// Makes sure the next bytes fit, moving to a new segment if they don't. It may change the current
// segment, so callers take segment number and offset only afterwards. With no limit or with a
// direct file there is nowhere to move to, and it fails.
void TSegmentWriter::EnsureRoom(int64_t bytes) {
    if (position_ + bytes <= Limit()) return;
    if (settings_.SegmentLimit <= 0 || !settings_.DirectFile.empty()) throw EArchiveWriter(settings_.OverflowMessage);
    // A segment without records is not given up for another, as that would leave one holding
    // nothing but its header.
    if (!segmentHasRecords_)
        throw EArchiveWriter("The segment size is too small for a header, a record and a block");
    CloseSegment();
    OpenSegment();
    if (position_ + bytes > Limit())
        throw EArchiveWriter("The segment size is too small for a header, a record and a block");
}

void TSegmentWriter::WriteEmptyEntry(TFileEntry entry) {
    EnsureRoom(EntryRecordSize(entry));
    entry.FirstSegment = static_cast<uint16_t>(segments_.size());
    entry.EntryOffset = static_cast<int32_t>(position_);
    entry.PartOffset = 0;
    // No blocks follow this record, so it is its own last part and needs no seeking back by
    // ClosePart or EndFile.
    entry.Flags |= efLastPart;
    entry.FileSizes.StoredSize = 0;
    entry.PartSizes = {};
    WriteEntryRecord(Out(), entry);
    position_ += EntryRecordSize(entry);
    segmentHasRecords_ = true;
    totals_.Archive.FileCount++;
    totals_.Archive.Size += entry.FileSizes.Size;
    totals_.Segments.back().FileCount++;
}

void TSegmentWriter::BeginFile(TFileEntry entry, int32_t firstBlockBytes) {
    // One operand is widened first so that the sum cannot overflow 32 bits.
    EnsureRoom(static_cast<int64_t>(EntryRecordSize(entry)) + firstBlockBytes);
    entry_ = std::move(entry);
    entry_.FirstSegment = static_cast<uint16_t>(segments_.size());
    fileDone_ = 0;
    fileStored_ = 0;
    fileRecords_.clear();
    totals_.Archive.FileCount++;
    totals_.Archive.Size += entry_.FileSizes.Size;
    WriteRecord();
}

// Writes the record for the part that begins here, the first or a continuation. Its sizes are
// zeros and its last-part flag is clear until ClosePart and EndFile come back to it. PartOffset is
// the number of plain bytes already written: a file that breaks off after 65536 bytes continues
// with 65536.
void TSegmentWriter::WriteRecord() {
    entry_.EntryOffset = static_cast<int32_t>(position_);
    entry_.PartOffset = fileDone_;
    entry_.Flags &= static_cast<uint8_t>(~efLastPart);
    entry_.FileSizes.StoredSize = 0;
    entry_.PartSizes = {};
    recordPosition_ = position_;
    fileRecords_.emplace_back(segments_.size() - 1, segments_.back().Start + position_);
    WriteEntryRecord(Out(), entry_);
    position_ += EntryRecordSize(entry_);
    partStored_ = 0;
    partPlain_ = 0;
    segmentHasRecords_ = true;
    // Continuation records count here as well, while the archive's FileCount rises once per file;
    // the segment counts can therefore add up to more.
    totals_.Segments.back().FileCount++;
}

void TSegmentWriter::WriteBlock(const uint8_t* block, int32_t blockBytes, int32_t plainBytes) {
    if (position_ + blockBytes > Limit()) {
        // A block never crosses a segment: this part ends here, exactly at the data
        // end, and the file goes on behind a continuation record.
        if (settings_.SegmentLimit <= 0 || !settings_.DirectFile.empty())
            throw EArchiveWriter(settings_.OverflowMessage);
        // The order matters: ClosePart seeks in the old segment, so that must still be open, and
        // the continuation record has to be the first thing behind the new header.
        ClosePart(false);
        CloseSegment();
        OpenSegment();
        WriteRecord();
        if (position_ + blockBytes > Limit())
            throw EArchiveWriter("The segment size is too small for a header, a record and a block");
    }
    Write(block, blockBytes);
    partStored_ += blockBytes;
    partPlain_ += plainBytes;
    fileDone_ += plainBytes;
    fileStored_ += blockBytes;
}

// Goes back to the current part's record and overwrites its flags and part sizes. Both fields lie
// behind the name, hence nameLength in their positions. The final seek returns to the data end;
// without it the next write would land on top of the blocks.
void TSegmentWriter::ClosePart(bool last) {
    const int32_t nameLength = static_cast<int32_t>(entry_.Name.size());
    const int64_t record = segments_.back().Start + recordPosition_;
    TStream& out = Out();
    if (last) entry_.Flags |= efLastPart;
    out.SetPosition(record + kEntryFlagsOffset + nameLength);
    WriteByte(out, entry_.Flags);
    out.SetPosition(record + kEntryPartSizesOffset + nameLength);
    WriteInteger(out, partPlain_);
    WriteInteger(out, partStored_);
    out.SetPosition(segments_.back().Start + position_);
    totals_.Archive.StoredSize += partStored_;
    totals_.Segments.back().Size += partPlain_;
    totals_.Segments.back().StoredSize += partStored_;
}

// Only now is the file's whole stored size known, and each of its records must state it. For a
// file spread over segments 1 to 3, the record in segment 3 is filled in here, while those in
// segments 1 and 2, already closed, are queued in patches_ for Commit.
void TSegmentWriter::EndFile() {
    ClosePart(true);
    const int32_t nameLength = static_cast<int32_t>(entry_.Name.size());
    const int32_t stored = Clamp32(fileStored_);
    TStream& out = Out();
    const size_t current = segments_.size() - 1;
    for (const auto& [index, record] : fileRecords_) {
        const int64_t field = record + kEntryFileSizesOffset + 4 + nameLength;
        if (index == current) {
            out.SetPosition(field);
            WriteInteger(out, stored);
        } else {
            patches_.push_back({index, field, stored});
        }
    }
    out.SetPosition(segments_.back().Start + position_);
}

std::vector<std::string> TSegmentWriter::Commit() {
    // The last segment must be closed first: that fixes its size for the header, and the loop
    // opens each file again for exclusive use.
    CloseSegment();
    for (size_t i = 0; i < segments_.size(); ++i) {
        const std::string& file = settings_.DirectFile.empty() ? segments_[i].Temp->Name() : settings_.DirectFile;
        TFileStream out(file, fmOpenReadWrite | fmShareExclusive);
        out.SetPosition(segments_[i].Start);
        WriteHeaderRecord(out, HeaderOf(i, i + 1 == segments_.size()), kArchiveSignature);
        for (const auto& patch : patches_) {
            if (patch.SegmentIndex != i) continue;
            out.SetPosition(patch.Position);
            WriteInteger(out, patch.Value);
        }
    }
    std::vector<std::string> names;
    if (!settings_.DirectFile.empty()) {
        names.push_back(settings_.DirectFile);
        committed_ = true;
        return names;
    }
    // An interruption waits until every segment has its name: a split archive whose
    // segments have not all taken theirs is no archive, and one that has them all is
    // finished and stays.
    const platform::TExitCleanupHold hold;
    try {
        for (auto& segment : segments_) {
            // A name joins the list only after its move succeeded, so the handler below deletes
            // nothing that this call did not put in place.
            segment.Temp->MoveTo(segment.Name);
            names.push_back(segment.Name);
        }
    } catch (...) {
        // A partly renamed archive is no archive: take back what got its name.
        for (const auto& name : names) platform::DeleteFile(name);
        throw;
    }
    committed_ = true;
    return names;
}
