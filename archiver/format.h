// The one description of the archive layout, shared by the reader and the writer.
//
// A segment file holds, from its archive start offset on, a header followed by
// entries; each entry is a record followed directly by the data blocks of one part of
// a file. All numbers are little-endian; texts are a 4-byte length and the bytes.
//
//   header   Signature(4) Version(4) ArchiveId(4) BlockSize(4) SegmentSize(4)
//            SegmentNumber(4, low 16 bits count) Flags(1) ArchiveInfo(24)
//            SegmentInfo(24) UserData(132) Reserved(64) Comment(4+N)     = 273 + N
//   totals   FileCount(4) Size(10, extended) StoredSize(10, extended)    = 24
//   entry    Name(4+N) FileDate(10, extended) Attributes(4) FirstSegment(2)
//            EntryOffset(4) PartOffset(4) Flags(1) FileSizes.Size(4)
//            FileSizes.StoredSize(4) PartSizes.Size(4) PartSizes.StoredSize(4) = 45 + N
//   block    BlockLength(4: >= 0 compressed, < 0 stored; |L| data bytes)
//            BlockCheck(4) BlockData(|L|)                                = 8 + |L|
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "archiver/support/encoding.h"
#include "platform/stream.h"

constexpr int32_t kArchiveSignature = 0x1238;  // 4664, bytes 38 12 00 00
constexpr int32_t kHighestVersion = 1;         // a reader refuses anything above
constexpr int32_t kHeaderFixedSize = 273;
constexpr int32_t kTotalsSize = 24;
constexpr int32_t kEntryFixedSize = 45;
constexpr int32_t kBlockHeadSize = 8;
// The largest BlockSize a writer makes; a reader takes anything above as damage.
constexpr int32_t kLargestBlockSize = 64 * 1024 * 1024;
constexpr int kUserDataSize = 132;
constexpr int kReservedSize = 64;

// Header offsets of the fields a writer patches after the fact.
constexpr int32_t kHeaderSegmentSizeOffset = 16;
constexpr int32_t kHeaderFlagsOffset = 24;
constexpr int32_t kHeaderArchiveInfoOffset = 25;
constexpr int32_t kHeaderSegmentInfoOffset = 49;

// Offsets within an entry record, plus the name length N, of the fields a writer
// patches once a part is complete.
constexpr int32_t kEntryFlagsOffset = 28;
constexpr int32_t kEntryFileSizesOffset = 29;
constexpr int32_t kEntryPartSizesOffset = 37;

// Header flags.
enum : uint8_t {
    hfKeepKey = 0x01,
    hfSolid = 0x04,
    hfReadOnly = 0x08,
    hfLastSegment = 0x10,
};

// Entry flags.
enum : uint8_t {
    efFolder = 0x02,
    efLastPart = 0x04,
    efEncrypted = 0x08,
};

using TUserData = std::array<uint8_t, kUserDataSize>;

struct TArchiveTotals {
    int32_t FileCount = 0;
    double Size = 0;
    double StoredSize = 0;
};

struct TArchiveHeader {
    int32_t Signature = 0;
    int32_t Version = 0;
    int32_t ArchiveId = 0;
    int32_t BlockSize = 0;
    int32_t SegmentSize = 0;
    uint16_t SegmentNumber = 0;
    uint8_t Flags = 0;
    TArchiveTotals ArchiveInfo;
    TArchiveTotals SegmentInfo;
    TUserData UserData{};
    std::array<uint8_t, kReservedSize> Reserved{};
    std::string Comment;
};

struct TEntrySizes {
    int32_t Size = 0;
    int32_t StoredSize = 0;
};

struct TFileEntry {
    std::string Name;
    TDateTime FileDate = 0;
    int32_t Attributes = 0;
    uint16_t FirstSegment = 0;
    int32_t EntryOffset = 0;
    int32_t PartOffset = 0;
    uint8_t Flags = 0;
    TEntrySizes FileSizes;
    TEntrySizes PartSizes;
};

inline int32_t HeaderSize(const TArchiveHeader& h) { return kHeaderFixedSize + static_cast<int32_t>(h.Comment.size()); }
inline int32_t EntryRecordSize(const TFileEntry& e) { return kEntryFixedSize + static_cast<int32_t>(e.Name.size()); }

// The extractor's block buffers: room for a stored block that did not shrink plus the
// cipher's padding and pad byte.
inline int32_t BlockBufferSize(int32_t blockSize) { return blockSize + blockSize / 100; }

void ReadTotals(TStream& s, TArchiveTotals& t);
void WriteTotals(TStream& s, const TArchiveTotals& t);

// Everything of the header after its signature, in file order.
void ReadHeaderBody(TStream& s, TArchiveHeader& h);
// The whole header with the given signature in front.
void WriteHeaderRecord(TStream& s, const TArchiveHeader& h, int32_t signature);

void ReadEntryRecord(TStream& s, TFileEntry& e);
void WriteEntryRecord(TStream& s, const TFileEntry& e);

void WriteBlockHead(TStream& s, int32_t blockLength, uint32_t blockCheck);
