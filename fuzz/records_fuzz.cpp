// Reads the header record (its totals and user data among it) and the entry records
// that follow it, on their own, from arbitrary bytes: through the container's header
// reading and the shared record layout. Whatever was read must write back to bytes
// that read the same, and every stored name goes through the destination mapping and
// the writer's name check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/format.h"
#include "fuzz_sandbox.h"
#include "harness.h"
#include "platform/exceptions.h"

namespace {

class TRecordReader : public fuzzharness::TFuzzExtractor {
public:
    using TFuzzExtractor::TFuzzExtractor;
    using TFuzzExtractor::DestinationPath;
    using TFuzzExtractor::ReadHeader;
};

// Bitwise, so that a NaN read twice counts as the same value only when it is.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Same(const TArchiveTotals& a, const TArchiveTotals& b) {
    return a.FileCount == b.FileCount && Same(a.Size, b.Size) && Same(a.StoredSize, b.StoredSize);
}

bool Same(const TArchiveHeader& a, const TArchiveHeader& b) {
    return a.Version == b.Version && a.ArchiveId == b.ArchiveId && a.BlockSize == b.BlockSize &&
           a.SegmentSize == b.SegmentSize && a.SegmentNumber == b.SegmentNumber && a.Flags == b.Flags &&
           Same(a.ArchiveInfo, b.ArchiveInfo) && Same(a.SegmentInfo, b.SegmentInfo) && a.UserData == b.UserData &&
           a.Reserved == b.Reserved && a.Comment == b.Comment;
}

bool Same(const TFileEntry& a, const TFileEntry& b) {
    return a.Name == b.Name && Same(a.FileDate, b.FileDate) && a.Attributes == b.Attributes &&
           a.FirstSegment == b.FirstSegment && a.EntryOffset == b.EntryOffset && a.PartOffset == b.PartOffset &&
           a.Flags == b.Flags && a.FileSizes.Size == b.FileSizes.Size &&
           a.FileSizes.StoredSize == b.FileSizes.StoredSize && a.PartSizes.Size == b.PartSizes.Size &&
           a.PartSizes.StoredSize == b.PartSizes.StoredSize;
}

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "records: %s\n", what);
    std::abort();
}

constexpr size_t kMostEntries = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzbox::Root();
    std::unique_ptr<TRecordReader> reader(TArchiverRoot::Create<TRecordReader>(nullptr));
    reader->SetExtractPath("C:\\out");

    TMemoryStream in(std::vector<uint8_t>(data, data + size));
    TArchiveHeader header;
    bool headerRead = false;
    try {
        // A wrong signature stops the container; the rest of the header is read anyway.
        if (!reader->ReadHeader(in, header)) {
            in.SetPosition(4);
            ReadHeaderBody(in, header);
        }
        headerRead = true;
    } catch (const Exception&) {
    }

    std::vector<TFileEntry> entries;
    while (headerRead && entries.size() < kMostEntries) {
        TFileEntry entry;
        try {
            ReadEntryRecord(in, entry);
        } catch (const Exception&) {
            break;
        }
        entries.push_back(entry);
        (void)reader->DestinationPath(entry);
        (void)CheckStoredName(entry.Name);
    }

    if (headerRead) {
        TMemoryStream out;
        WriteHeaderRecord(out, header, kArchiveSignature);
        for (const auto& entry : entries) WriteEntryRecord(out, entry);
        out.SetPosition(0);
        TArchiveHeader again;
        Require(reader->ReadHeader(out, again), "the written header has a wrong signature");
        Require(Same(header, again), "the header reads differently once written");
        for (const auto& entry : entries) {
            TFileEntry back;
            ReadEntryRecord(out, back);
            Require(Same(entry, back), "an entry record reads differently once written");
        }
        Require(out.Position() == out.Size(), "written records were not read to their end");
    }
    return 0;
}
