// Lays entries and blocks out over segment files: a header at the start of each
// segment, records and their blocks after it, a new segment whenever the next block
// would not fit, and a continuation record at its start for a file that goes on.
// Headers and records are completed by seeking back once their sizes are known.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archiver/format.h"
#include "archiver/writer_files.h"

struct TSegmentSettings {
    // Final name of segment n (1 for the first).
    std::function<std::string(uint16_t)> SegmentName;
    // Most bytes of one segment file, the prefix included; 0 for one file.
    int64_t SegmentLimit = 0;
    // Everything of the header that is the same in every segment: Version, ArchiveId,
    // BlockSize, Flags (hfLastSegment is added to the last), Comment.
    TArchiveHeader Header;
    // Foreign bytes in front of segment 1 (a self-extracting stub): their count and
    // how they are written.
    int64_t PrefixSize = 0;
    std::function<void(TStream&)> WritePrefix;
    // One exclusively created file that takes the whole archive and is kept by the
    // caller (a solid archive's content); empty to write under temporary names beside
    // the segment names and give them those names at Commit.
    std::string DirectFile;
    // The text of the failure when the data outgrows what one segment can address.
    std::string OverflowMessage;
};

struct TSegmentTotals {
    TArchiveTotals Archive;
    std::vector<TArchiveTotals> Segments;
};

class TSegmentWriter {
public:
    explicit TSegmentWriter(TSegmentSettings settings);
    // Without Commit every file written so far goes again.
    ~TSegmentWriter();
    TSegmentWriter(const TSegmentWriter&) = delete;
    TSegmentWriter& operator=(const TSegmentWriter&) = delete;

    // Room for data in a segment: the first one's after its prefix.
    int64_t SegmentRoom(bool first) const;

    // A folder or an empty file: a record without blocks.
    void WriteEmptyEntry(TFileEntry entry);
    // A file with data: its record, then its blocks, then EndFile. BeginFile needs
    // the size of the first block so that record and block land in one segment.
    void BeginFile(TFileEntry entry, int32_t firstBlockBytes);
    void WriteBlock(const uint8_t* block, int32_t blockBytes, int32_t plainBytes);
    void EndFile();

    // Completes every header and gives the segments their names; returns the names.
    std::vector<std::string> Commit();
    const TSegmentTotals& Totals() const { return totals_; }

private:
    struct Segment {
        std::string Name;  // final name
        std::unique_ptr<TWriterTempFile> Temp;
        int64_t Start = 0;  // archive start offset in the file
        int32_t DataSize = 0;
    };
    struct RecordPatch {
        size_t SegmentIndex;
        int64_t Position;  // of the field, from the file's start
        int32_t Value;
    };

    void OpenSegment();
    void CloseSegment();
    void EnsureRoom(int64_t bytes);
    void WriteRecord();
    void ClosePart(bool last);
    void Write(const void* data, int32_t count);
    int64_t Limit() const;
    TArchiveHeader HeaderOf(size_t index, bool last) const;
    TStream& Out();

    TSegmentSettings settings_;
    std::vector<Segment> segments_;
    std::unique_ptr<TFileStream> direct_;
    int64_t position_ = 0;  // from the current segment's archive start
    bool segmentHasRecords_ = false;
    TSegmentTotals totals_;
    std::vector<RecordPatch> patches_;
    bool committed_ = false;

    // The file in progress.
    TFileEntry entry_;
    int64_t recordPosition_ = 0;
    int32_t partStored_ = 0;
    int32_t partPlain_ = 0;
    int32_t fileDone_ = 0;
    int64_t fileStored_ = 0;
    std::vector<std::pair<size_t, int64_t>> fileRecords_;  // segment index, record's file position
};
