// Block decoding of one file: read, decipher, check, inflate (or copy), write, part by
// part and segment by segment.
#include <algorithm>
#include <cstring>
#include <exception>

#include "archiver/block_finish.h"
#include "archiver/custom_extractor.h"
#include "archiver/damaged_archive.h"
#include "archiver/support/checksum.h"
#include "archiver/support/encoding.h"
#include "archiver/support/paths.h"

namespace {

// Keeps asReadingData set for as long as ReadFileData runs, and clears it on every way out,
// exceptions included.
class TReadingData {
public:
    explicit TReadingData(TArchiverStates& state) : state_(state) { state_.Include(asReadingData); }
    ~TReadingData() { state_.Exclude(asReadingData); }
    TReadingData(const TReadingData&) = delete;
    TReadingData& operator=(const TReadingData&) = delete;

private:
    TArchiverStates& state_;
};

}  // namespace

// Reads one block in stream order: signed length, check value, stored bytes. The sign and
// magnitude of the length become Compressed and Stored.
void TCustomExtractor::ReadBlock(uint8_t* in, size_t capacity, TBlockHead& head) {
    const int32_t length = ReadInteger(*FArchiveStream);
    head.Check = static_cast<uint32_t>(ReadInteger(*FArchiveStream));
    SplitSignedLength(length, head.Compressed, head.Stored);
    // |L| as the block states it: -2^31 has no 32-bit magnitude.
    const int64_t stated = length < 0 ? -static_cast<int64_t>(length) : length;
    // Must come before the read, which would otherwise run past the buffer: with a capacity of
    // 65536, a length of -70000 states 70000 bytes and is refused.
    if (stated > static_cast<int64_t>(capacity))
        RaiseDamagedArchive("block of " + std::to_string(stated) + " bytes in " + EntryLabel() +
                            " exceeds the block buffer of " + std::to_string(capacity) + " bytes");
    FArchiveStream->ReadBuffer(in, head.Stored);
}

// Deciphers in place and returns the number of plain bytes, which may be smaller than stored. An
// entry that is not encrypted passes through unchanged.
int32_t TCustomExtractor::DecipherBlock(uint8_t* in, int32_t stored) {
    if ((FCurrentEntry.Flags & efEncrypted) == 0) return stored;
    int32_t size = stored;
    DecryptBlock(in, in, size, size);
    // The size comes back from a handler, and later steps use it as the count of valid bytes in
    // the buffer, so it has to lie between 0 and stored.
    if (size < 0 || size > stored)
        RaiseDamagedArchive("deciphering a block of " + std::to_string(stored) + " bytes in " + EntryLabel() +
                            " reported " + std::to_string(size) + " plain bytes");
    return size;
}

// Leaves the checking and inflating to FinishBlockBytes, which the worker that reads on also uses,
// and turns each fault into an exception. On success data and length describe the plain bytes.
void TCustomExtractor::FinishBlock(const TBlockHead& head, uint32_t value, uint8_t* in, int32_t size, uint8_t* out,
                                   size_t outSize, const uint8_t*& data, int32_t& length) {
    const int32_t room = FHeader.BlockSize;
    const auto inflate = [this](uint8_t* to, int32_t& produced, const uint8_t* from, int32_t count) {
        return UncompressBlock(to, produced, from, count);
    };
    switch (FinishBlockBytes(head.Compressed, head.Check, value, in, size, out, outSize, room, inflate, data, length)) {
        case TBlockFault::None:
            return;
        case TBlockFault::Check:
            // A wrong key yields bytes that fail the check, so for an encrypted entry the mismatch
            // is reported as a bad key; damage to such a block gives the same error.
            if ((FCurrentEntry.Flags & efEncrypted) != 0) throw EArchiverBadKey(Messages()->BadKey);
            throw EArchiverBadCRC(Messages()->BadCRC);
        case TBlockFault::Room:
            RaiseDamagedArchive("segment " + std::to_string(FHeader.SegmentNumber) + " states a block size of " +
                                std::to_string(room) + " bytes, more than the output buffer of " +
                                std::to_string(outSize) + " bytes made for " + EntryLabel());
        case TBlockFault::Inflate:
            throw EArchiverUncompress(Messages()->CouldNotUncompressBlock);
        case TBlockFault::Produced:
            RaiseDamagedArchive("inflating a block of " + EntryLabel() + " reported " + std::to_string(length) +
                                " bytes for a room of " + std::to_string(room));
    }
}

// The outer loop goes through the parts of the file, one to a segment, and the inner loop through
// the blocks of a part until sum reaches its StoredSize. A block comes from the worker that reads
// on, from ReadAhead, or is decoded right here.
void TCustomExtractor::ReadFileData(TStream& Dest) {
    FPartsPassedBytes = 0;
    if (FCurrentEntry.FileSizes.Size == 0) return;
    TReadingData reading(FState);
    // Counted only for a failure of this file; a file read to its end leaves nothing.
    struct TPartsDone {
        long double& passed;
        ~TPartsDone() {
            if (std::uncaught_exceptions() == 0) passed = 0;
        }
    } partsDone{FPartsPassedBytes};

    const auto placePart = [&] {
        const TFileEntry& e = FCurrentEntry;
        // In a file of 1000 bytes a part may start at 1000 but not at 1001. A negative file size
        // skips the upper bound only.
        if (e.PartOffset < 0 || (e.FileSizes.Size >= 0 && e.PartOffset > e.FileSizes.Size))
            RaiseDamagedArchive("the part of " + EntryLabel() + " starts at " + std::to_string(e.PartOffset) +
                                ", outside the file of " + std::to_string(e.FileSizes.Size) + " bytes");
        if (e.PartSizes.StoredSize < 0)
            RaiseDamagedArchive("the part of " + EntryLabel() + " in segment " +
                                std::to_string(FHeader.SegmentNumber) + " states " +
                                std::to_string(e.PartSizes.StoredSize) + " stored bytes");
        Dest.SetPosition(e.PartOffset);
    };
    placePart();

    const bool singleSegment = FOptions.Contains(oOpenSingleSegment);
    for (;;) {
        int64_t sum = 0;
        do {
            // A true result means that the part is checked and Dest positioned again, because
            // placePart looks at FCurrentEntry afresh on each call.
            if (CheckSegmentEnd()) placePart();
            if (singleSegment && AtSegmentEnd(FArchiveStream.get())) return;
            // Tested after CheckSegmentEnd and before the first read through the stream, since
            // there may be no stream at this point.
            if (!FArchiveStream) throw EReadError();

            TBlockHead head;
            const uint8_t* data = nullptr;
            int32_t length = 0;
            const bool readOn = CanReadOn();
            // When TakeReadOn declines a block, the stream stands at the block's head again, so
            // the code below can read the same block from its start.
            if (readOn && FCurrentEntry.PartSizes.StoredSize >= kReadOnSmallPart &&
                TakeReadOn(FCurrentEntry.PartSizes.StoredSize - sum, head, data, length)) {
                DeliverBlock(Dest, data, length, head.Stored, sum);
                // In a do-while loop continue goes to the condition, so sum is still compared with
                // the part's size before another block is read.
                continue;
            }
            if (!readOn && DecodeAhead()) {
                ReadAhead(Dest, sum);
                continue;
            }
            // The smaller of the two buffers is the limit, so a block that is accepted fits either
            // of them.
            const size_t capacity = std::min(FReadBuffer.size(), FOutputBuffer.size());
            ReadBlock(FReadBuffer.data(), capacity, head);
            if ((FCurrentEntry.Flags & efEncrypted) != 0) EnsureKey();
            const int32_t size = DecipherBlock(FReadBuffer.data(), head.Stored);
            // The check value covers the deciphered but not yet inflated bytes, which is why
            // DecipherBlock comes first. The start value must match the one in the worker that
            // reads on, or the two would disagree about the same block.
            FinishBlock(head, BlockChecksum(0xFFFFFFFFu, FReadBuffer.data(), size), FReadBuffer.data(), size,
                        FOutputBuffer.data(), FOutputBuffer.size(), data, length);
            DeliverBlock(Dest, data, length, head.Stored, sum);
        } while (sum < FCurrentEntry.PartSizes.StoredSize);

        if ((FCurrentEntry.Flags & efLastPart) != 0 || singleSegment) return;
        // sum starts again at 0 for the next part, so the finished one is added here: after parts
        // of 1000 and 400 stored bytes, with a third to come, this holds 1400.
        FPartsPassedBytes += FCurrentEntry.PartSizes.StoredSize;
        // The file goes on at the start of the next segment, so this part must have
        // ended the segment's data.
        if ((FHeader.Flags & hfLastSegment) != 0)
            RaiseDamagedArchive(EntryLabel() + " is not complete in the last segment " +
                                std::to_string(FHeader.SegmentNumber));
        if (!AtSegmentEnd(FArchiveStream.get()))
            RaiseDamagedArchive("the part of " + EntryLabel() + " in segment " + std::to_string(FHeader.SegmentNumber) +
                                " ends at offset " + std::to_string(FArchiveStream->Position() - ArchiveStart()) +
                                ", not at the end of the segment's data at " + std::to_string(FHeader.SegmentSize));
    }
}

// DestSize carries the room on entry and the bytes produced on return. Without a handler, 80 bytes
// into a room of 100 are copied and DestSize becomes 80, while 120 bytes give false and leave it
// at 100.
bool TCustomExtractor::UncompressBlock(uint8_t* DestBlock, int32_t& DestSize, const uint8_t* SrcBlock,
                                       int32_t SrcSize) {
    if (OnUncompressBlock) return OnUncompressBlock(this, DestBlock, DestSize, SrcBlock, SrcSize);
    // Nothing to inflate with: the stored bytes are the plain bytes, when they fit.
    if (SrcSize < 0 || SrcSize > DestSize) return false;
    // memmove allows the two blocks to overlap, and an empty block touches neither pointer.
    if (SrcSize > 0) std::memmove(DestBlock, SrcBlock, static_cast<size_t>(SrcSize));
    DestSize = SrcSize;
    return true;
}

// DecipherBlock passes the same buffer as source and destination, so a handler has to work in
// place. With no handler both the bytes and DestSize stay as they were.
void TCustomExtractor::DecryptBlock(uint8_t* DestBlock, const uint8_t* SrcBlock, int32_t& DestSize,
                                    int32_t SrcSize) {
    if (OnDecryptBlock) OnDecryptBlock(this, DestBlock, SrcBlock, DestSize, SrcSize);
}
