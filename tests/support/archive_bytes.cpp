/*
 * Builds archive records as byte vectors for tests and moves such vectors to and from disk. Each
 * writer call appends to Bytes and returns the same object, so the order of the chained calls is
 * the record's layout. HeaderBytes, EntryBytes and BlockBytes each fill a fresh writer and return
 * its bytes, ready to be joined and passed to WriteFileBytes. Field values go in as given, so a
 * fixture can also describe a malformed record.
 */
#include "support/archive_bytes.h"

#include <cstring>

#include "platform/stream.h"

namespace fixtures {

TByteWriter& TByteWriter::I32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
}

TByteWriter& TByteWriter::U16(uint16_t v) {
    Bytes.push_back(static_cast<uint8_t>(v));
    Bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

TByteWriter& TByteWriter::U8(uint8_t v) {
    Bytes.push_back(v);
    return *this;
}

TByteWriter& TByteWriter::Ext(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    uint64_t significand = 0;
    uint16_t top = sign;
    if (exponent != 0) {  // fixtures use zero and normal numbers only
        // A double leaves its leading 1 implicit, while the extended format stores it as bit 63,
        // so the 52 fraction bits move up 11 places to sit right below it. For 1.0 the significand
        // is 0x8000000000000000 and the rebiased exponent 0x3FFF, which gives seven 00 bytes, then
        // 80 FF 3F.
        significand = (uint64_t{1} << 63) | (fraction << 11);
        top = static_cast<uint16_t>(sign | (exponent - 1023 + 16383));
    }
    for (int i = 0; i < 8; ++i) Bytes.push_back(static_cast<uint8_t>(significand >> (8 * i)));
    return U16(top);
}

TByteWriter& TByteWriter::Str(const std::string& s) {
    I32(static_cast<int32_t>(s.size()));
    Bytes.insert(Bytes.end(), s.begin(), s.end());
    return *this;
}

TByteWriter& TByteWriter::Raw(const std::vector<uint8_t>& bytes) {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

TByteWriter& TByteWriter::Fill(size_t count, uint8_t value) {
    Bytes.insert(Bytes.end(), count, value);
    return *this;
}

std::vector<uint8_t> HeaderBytes(const THeaderFixture& h) {
    TByteWriter w;
    w.I32(h.Signature).I32(h.Version).I32(h.ArchiveId).I32(h.BlockSize).I32(h.SegmentSize).I32(h.SegmentNumber);
    w.U8(h.Flags);
    w.I32(h.ArchiveInfoFileCount).Ext(h.ArchiveInfoSize).Ext(h.ArchiveInfoStoredSize);
    w.I32(h.SegmentInfoFileCount).Ext(h.SegmentInfoSize).Ext(h.SegmentInfoStoredSize);
    // The fixed part comes to 24 + 1 + 24 + 24 + 196 + 4 = 273 bytes, the last 4 being the
    // comment's length.
    w.Fill(132, h.UserDataFill).Fill(64, h.ReservedFill);
    w.Str(h.Comment);
    return w.Bytes;
}

std::vector<uint8_t> EntryBytes(const TEntryFixture& e) {
    TByteWriter w;
    w.Str(e.Name).Ext(e.FileDate).I32(e.Attributes).U16(e.FirstSegment).I32(e.EntryOffset).I32(e.PartOffset);
    w.U8(e.Flags).I32(e.FileSize).I32(e.FileStoredSize).I32(e.PartSize).I32(e.PartStoredSize);
    return w.Bytes;
}

std::vector<uint8_t> BlockBytes(int32_t length, uint32_t check, const std::vector<uint8_t>& data) {
    TByteWriter w;
    // The length is not compared with data.size(), so the two may disagree.
    w.I32(length).I32(static_cast<int32_t>(check)).Raw(data);
    return w.Bytes;
}

void WriteFileBytes(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    TFileStream file(fileName, fmCreate);
    if (!bytes.empty()) file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::vector<uint8_t> ReadFileBytes(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

}  // namespace fixtures
