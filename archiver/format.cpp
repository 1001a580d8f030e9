/*
 * Moves header, entry and block-head records between a stream and their structs, one field after
 * another in file order. Each reader mirrors its writer, so a field that is added, moved or
 * resized in one has to change in the other and in the sizes and offsets of format.h. Values pass
 * through as they stand; none is checked here.
 */
#include "archiver/format.h"

void ReadTotals(TStream& s, TArchiveTotals& t) {
    t.FileCount = ReadInteger(s);
    t.Size = ReadExtended(s);
    t.StoredSize = ReadExtended(s);
}

void WriteTotals(TStream& s, const TArchiveTotals& t) {
    WriteInteger(s, t.FileCount);
    WriteExtended(s, t.Size);
    WriteExtended(s, t.StoredSize);
}

// The stream must already stand past the four signature bytes; h.Signature keeps what it held.
void ReadHeaderBody(TStream& s, TArchiveHeader& h) {
    h.Version = ReadInteger(s);
    h.ArchiveId = ReadInteger(s);
    h.BlockSize = ReadInteger(s);
    h.SegmentSize = ReadInteger(s);
    // The upper half of the stored number is dropped: 0x00010002 reads as segment 2.
    h.SegmentNumber = static_cast<uint16_t>(static_cast<uint32_t>(ReadInteger(s)) & 0xFFFFu);
    h.Flags = ReadByte(s);
    ReadTotals(s, h.ArchiveInfo);
    ReadTotals(s, h.SegmentInfo);
    s.ReadBuffer(h.UserData.data(), kUserDataSize);
    s.ReadBuffer(h.Reserved.data(), kReservedSize);
    ReadString(s, h.Comment);
}

void WriteHeaderRecord(TStream& s, const TArchiveHeader& h, int32_t signature) {
    WriteInteger(s, signature);
    WriteInteger(s, h.Version);
    WriteInteger(s, h.ArchiveId);
    WriteInteger(s, h.BlockSize);
    WriteInteger(s, h.SegmentSize);
    WriteInteger(s, static_cast<int32_t>(h.SegmentNumber));
    // Six 4-byte numbers come before this byte, which puts it at kHeaderFlagsOffset, 24.
    WriteByte(s, h.Flags);
    WriteTotals(s, h.ArchiveInfo);
    WriteTotals(s, h.SegmentInfo);
    s.WriteBuffer(h.UserData.data(), kUserDataSize);
    s.WriteBuffer(h.Reserved.data(), kReservedSize);
    WriteString(s, h.Comment);
}

void ReadEntryRecord(TStream& s, TFileEntry& e) {
    ReadString(s, e.Name);
    e.FileDate = ReadExtended(s);
    e.Attributes = ReadInteger(s);
    e.FirstSegment = ReadWord(s);
    e.EntryOffset = ReadInteger(s);
    e.PartOffset = ReadInteger(s);
    e.Flags = ReadByte(s);
    e.FileSizes.Size = ReadInteger(s);
    e.FileSizes.StoredSize = ReadInteger(s);
    e.PartSizes.Size = ReadInteger(s);
    e.PartSizes.StoredSize = ReadInteger(s);
}

void WriteEntryRecord(TStream& s, const TFileEntry& e) {
    WriteString(s, e.Name);
    WriteExtended(s, e.FileDate);
    WriteInteger(s, e.Attributes);
    WriteWord(s, e.FirstSegment);
    WriteInteger(s, e.EntryOffset);
    WriteInteger(s, e.PartOffset);
    // Lands 28 + N bytes into the record (4 + N + 10 + 4 + 2 + 4 + 4), the place kEntryFlagsOffset
    // names.
    WriteByte(s, e.Flags);
    WriteInteger(s, e.FileSizes.Size);
    WriteInteger(s, e.FileSizes.StoredSize);
    WriteInteger(s, e.PartSizes.Size);
    WriteInteger(s, e.PartSizes.StoredSize);
}

void WriteBlockHead(TStream& s, int32_t blockLength, uint32_t blockCheck) {
    WriteInteger(s, blockLength);
    // The cast keeps the bits: 0xFFFFFFFF is written as -1, the same four bytes.
    WriteInteger(s, static_cast<int32_t>(blockCheck));
}
