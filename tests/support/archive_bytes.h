// Archive records written byte by byte, independently of the engine's own writer, so
// that a reader test and the writer cannot share one mistake. Fields default to a
// plain one-segment archive; a test changes the field it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Little-endian bytes in file order.
class TByteWriter {
public:
    TByteWriter& I32(int32_t v);
    TByteWriter& U16(uint16_t v);
    TByteWriter& U8(uint8_t v);
    // The 10-byte x87 extended of a finite double, built from the double's bits.
    TByteWriter& Ext(double v);
    TByteWriter& Str(const std::string& s);  // 4-byte length, then the bytes
    TByteWriter& Raw(const std::vector<uint8_t>& bytes);
    TByteWriter& Fill(size_t count, uint8_t value);

    std::vector<uint8_t> Bytes;
};

struct THeaderFixture {
    int32_t Signature = 0x1238;
    int32_t Version = 1;
    int32_t ArchiveId = 0x0BADCAFE;
    int32_t BlockSize = 4096;
    int32_t SegmentSize = 0;
    int32_t SegmentNumber = 1;
    uint8_t Flags = 0x10;  // hfLastSegment
    int32_t ArchiveInfoFileCount = 0;
    double ArchiveInfoSize = 0;
    double ArchiveInfoStoredSize = 0;
    int32_t SegmentInfoFileCount = 0;
    double SegmentInfoSize = 0;
    double SegmentInfoStoredSize = 0;
    uint8_t UserDataFill = 0;
    uint8_t ReservedFill = 0;
    std::string Comment;
};

struct TEntryFixture {
    std::string Name = "readme.txt";
    double FileDate = 45000.5;  // 2023-03-15 12:00
    int32_t Attributes = 0x20;
    uint16_t FirstSegment = 1;
    int32_t EntryOffset = 0;
    int32_t PartOffset = 0;
    uint8_t Flags = 0x04;  // efLastPart
    int32_t FileSize = 0;
    int32_t FileStoredSize = 0;
    int32_t PartSize = 0;
    int32_t PartStoredSize = 0;
};

std::vector<uint8_t> HeaderBytes(const THeaderFixture& h);       // 273 + comment bytes
std::vector<uint8_t> EntryBytes(const TEntryFixture& e);         // 45 + name bytes
std::vector<uint8_t> BlockBytes(int32_t length, uint32_t check, const std::vector<uint8_t>& data);

// Writes bytes to a Windows-style path through the platform's file stream.
void WriteFileBytes(const std::string& fileName, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& fileName);

}  // namespace fixtures
