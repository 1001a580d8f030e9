/*
 * Walks the segment files of an archive in order, decodes each block and reports broken format
 * rules as test failures. WalkArchive reads headers and records through a TRootProbe, then takes
 * the blocks from the same stream itself: Decipher for encrypted entries, ReferenceBlockCheck on
 * the result, then inflation unless the block is stored. Decoded bytes collect in the entry's
 * Content, and an entry whose part lacks efLastPart stays open and is continued by the next
 * record. Most checks let the walk go on, so one run can report several faults.
 */
#include "support/archive_walk.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

#include "archiver/support/encoding.h"
#include "crypto/blowfish.h"
#include "platform/stream.h"
#include "support/root_probe.h"

namespace fixtures {

// The table holds 256 CRC-32 entries as little-endian bytes, but the lookup index is not
// multiplied by 4, so neighbouring lookups overlap. Index 1 reads bytes 1 to 4: the upper three
// bytes of entry 0 and the lowest byte of entry 1. Scaling the index would give the ordinary
// CRC-32 and no longer match the format. Empty data gives 0.
uint32_t ReferenceBlockCheck(const uint8_t* data, size_t size) {
    uint8_t table[1024 + 3] = {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0);
        for (int k = 0; k < 4; ++k) table[4 * n + k] = static_cast<uint8_t>(c >> (8 * k));
    }
    uint32_t value = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        const uint32_t at = (value ^ data[i]) & 0xFF;
        const uint32_t t = table[at] | (table[at + 1] << 8) | (table[at + 2] << 16) | (uint32_t{table[at + 3]} << 24);
        value = (value >> 8) ^ t;
    }
    return ~value;
}

// Returns the first entry whose first part has exactly this name, or null. The pointer refers into
// Entries and lasts only as long as that vector is unchanged.
const TWalkedEntry* TWalkedArchive::Find(const std::string& name) const {
    for (const auto& entry : Entries)
        if (entry.First().Name == name) return &entry;
    return nullptr;
}

namespace {

// Deciphers the way the extractor does: the pad count is the last byte, the rest is
// taken in units of at most 8 bytes with the key schedule rebuilt at each block.
std::vector<uint8_t> Decipher(const std::vector<uint8_t>& stored, const std::string& key) {
    EXPECT_FALSE(stored.empty());
    // EXPECT_FALSE does not stop the function, and back() needs at least one byte.
    if (stored.empty()) return {};
    const size_t cipherBytes = stored.size() - 1;
    const uint8_t pad = stored.back();
    EXPECT_EQ(cipherBytes % 8, 0u) << "enciphered bytes are whole units";
    EXPECT_LT(pad, 8) << "pad count";
    // The 8 spare bytes keep the output pointer valid when only the pad byte is stored, since the
    // loop below still runs once with a unit of 0.
    std::vector<uint8_t> plain(cipherBytes + 8);
    TBlowFish cipher(nullptr);
    cipher.InputType = TSourceType::SourceByteArray;
    cipher.CipherMode = TCipherMode::ECBMode;
    cipher.SetKey(key);
    size_t done = 0;
    bool more = false;
    do {
        const size_t unit = std::min<size_t>(8, cipherBytes - done);
        cipher.InputLength = static_cast<uint16_t>(unit);
        cipher.InputPointer = stored.data() + done;
        cipher.OutputPointer = plain.data() + done;
        cipher.Decrypt(more);
        done += unit;
        more = true;
    } while (done < cipherBytes);
    // With 17 stored bytes and a pad of 3, 16 bytes are deciphered and 13 remain. A pad larger
    // than the data gives an empty result instead of wrapping below zero.
    plain.resize(pad <= cipherBytes ? cipherBytes - pad : 0);
    return plain;
}

}  // namespace

TWalkedArchive WalkArchive(const std::vector<std::string>& segmentFiles, int32_t startOffset, const std::string& key) {
    TWalkedArchive archive;
    auto probe = TRootProbe::Make();
    probe->FSFXSize = startOffset;
    // Points into archive.Entries. It stays valid because a new entry is appended only while it is
    // null.
    TWalkedEntry* open = nullptr;  // a file that goes on in the next segment
    double storedTotal = 0;
    for (size_t k = 0; k < segmentFiles.size(); ++k) {
        SCOPED_TRACE("segment " + std::to_string(k + 1) + " " + segmentFiles[k]);
        probe->SetFileName(segmentFiles[k]);
        probe->Open();
        const TArchiveHeader h = probe->Header();
        archive.Headers.push_back(h);
        const int64_t start = probe->ArchiveStart();
        TStream& in = *probe->FArchiveStream;
        EXPECT_EQ(h.Signature, kArchiveSignature);
        EXPECT_EQ(h.Version, 1);
        EXPECT_EQ(h.SegmentNumber, k + 1);
        EXPECT_EQ(h.ArchiveId, archive.Headers[0].ArchiveId);
        EXPECT_EQ(h.BlockSize, archive.Headers[0].BlockSize);
        EXPECT_EQ((h.Flags & hfLastSegment) != 0, k + 1 == segmentFiles.size()) << "only the last is the last";
        EXPECT_EQ(start + h.SegmentSize, in.Size()) << "the header's segment size is the data length";
        // SegmentSize counts from the archive's start and includes the header, so data before the
        // archive is not part of it.
        const int64_t end = start + h.SegmentSize;
        int32_t records = 0;
        double segmentStored = 0;
        while (in.Position() < end) {
            const int64_t recordAt = in.Position();
            TWalkedPart part;
            part.Segment = static_cast<int>(k + 1);
            probe->ReadEntry(part.Entry);
            ++records;
            const TFileEntry& e = part.Entry;
            SCOPED_TRACE("record " + e.Name);
            EXPECT_EQ(e.EntryOffset, recordAt - start) << "a record's offset is its own position";
            TWalkedEntry* entry = open;
            if (open) {
                EXPECT_EQ(recordAt - start, HeaderSize(h)) << "a continuation comes right after the header";
                EXPECT_EQ(e.Name, open->First().Name);
                EXPECT_EQ(e.FileSizes.Size, open->First().FileSizes.Size);
                EXPECT_EQ(e.FileDate, open->First().FileDate);
                // The offset counts decoded bytes: if the earlier parts gave 5000 bytes, this part
                // must state 5000.
                EXPECT_EQ(e.PartOffset, static_cast<int32_t>(open->Content.size()));
            } else {
                archive.Entries.emplace_back();
                entry = &archive.Entries.back();
                EXPECT_EQ(e.PartOffset, 0);
                EXPECT_EQ(e.FirstSegment, k + 1);
            }
            if (e.FileSizes.Size == 0 || (e.Flags & efFolder)) {
                EXPECT_EQ(e.PartSizes.StoredSize, 0);
                EXPECT_TRUE(e.Flags & efLastPart);
            } else {
                EXPECT_GT(e.PartSizes.StoredSize, 0) << "every part of a file holds a block";
            }
            int64_t sum = 0;
            int32_t plainBytes = 0;
            while (sum < e.PartSizes.StoredSize) {
                TWalkedBlock block;
                block.Length = ReadInteger(in);
                block.Check = static_cast<uint32_t>(ReadInteger(in));
                const int32_t n = block.Length < 0 ? -block.Length : block.Length;
                EXPECT_LE(n, BlockBufferSize(h.BlockSize)) << "a block fits the reader's buffer";
                // The expectation above does not stop the walk, so this test does, before a bad
                // length sizes a buffer or reads past the segment's data. The archive is returned
                // as far as it got, without the current part.
                if (n > BlockBufferSize(h.BlockSize) || in.Position() + n > end) {
                    ADD_FAILURE() << "block crosses the segment's data end";
                    return archive;
                }
                block.Data.resize(static_cast<size_t>(n));
                if (n > 0) in.ReadBuffer(block.Data.data(), n);
                std::vector<uint8_t> plain = (e.Flags & efEncrypted) ? Decipher(block.Data, key) : block.Data;
                // The check value covers the deciphered but still compressed bytes, so it has to
                // be compared before inflation.
                EXPECT_EQ(ReferenceBlockCheck(plain.data(), plain.size()), block.Check) << "check value";
                std::vector<uint8_t> out;
                if (block.Length >= 0) {
                    // One block may inflate to at most BlockSize bytes; with more, uncompress
                    // fails for lack of room.
                    out.resize(static_cast<size_t>(h.BlockSize));
                    uLongf produced = static_cast<uLongf>(out.size());
                    EXPECT_EQ(uncompress(out.data(), &produced, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
                    out.resize(produced);
                } else {
                    out = plain;
                }
                entry->Content.insert(entry->Content.end(), out.begin(), out.end());
                plainBytes += static_cast<int32_t>(out.size());
                // The 8 bytes are the length and check fields, so a block with 100 data bytes adds
                // 108 to the part's stored size.
                sum += 8 + n;
                part.Blocks.push_back(std::move(block));
            }
            EXPECT_EQ(sum, e.PartSizes.StoredSize) << "blocks add up to the part's stored size";
            EXPECT_EQ(plainBytes, e.PartSizes.Size);
            segmentStored += static_cast<double>(sum);
            const bool last = (e.Flags & efLastPart) != 0;
            if (!last) {
                EXPECT_EQ(in.Position(), end) << "a continued part ends exactly at the data end";
            }
            entry->Parts.push_back(std::move(part));
            // The next record, often in the next segment file, is judged as a continuation exactly
            // when this is not null.
            open = last ? nullptr : entry;
            if (last && !(e.Flags & efFolder)) {
                EXPECT_EQ(static_cast<int32_t>(entry->Content.size()), e.FileSizes.Size) << "file complete";
            }
        }
        EXPECT_EQ(in.Position(), end);
        EXPECT_EQ(h.SegmentInfo.FileCount, records);
        // Stored sizes in the header count blocks with their 8-byte prefixes, but not the entry
        // records themselves.
        EXPECT_EQ(h.SegmentInfo.StoredSize, segmentStored);
        storedTotal += segmentStored;
        probe->Close();
    }
    EXPECT_EQ(open, nullptr) << "the last segment completes every file";
    // With no segment files there is no header to compare, and the result is empty.
    if (!archive.Headers.empty()) {
        // Segment 1 holds the complete total: with blocks in later segments its own
        // stored size is smaller, and a reader takes the total from it directly.
        EXPECT_EQ(archive.Headers[0].ArchiveInfo.StoredSize, storedTotal) << "progress ends at 100";
        EXPECT_EQ(archive.Headers.back().ArchiveInfo.StoredSize, storedTotal);
    }
    return archive;
}

}  // namespace fixtures
