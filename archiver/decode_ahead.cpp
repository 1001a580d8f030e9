// Blocks of a file read, deciphered, checked and inflated on a worker thread while
// this thread writes the blocks before them. Writes, progress events and the failure
// of a block stay on this thread and in archive order, and the archive stream ends
// where block-by-block decoding would have left it.
#include <algorithm>

#include "archiver/block_pipeline.h"
#include "archiver/custom_extractor.h"
#include "archiver/support/checksum.h"
#include "archiver/support/encoding.h"

namespace {

// What the blocks in flight may hold, stored and decoded bytes together.
constexpr size_t kAheadBudget = 5 * 512 * 1024;
constexpr size_t kMostBuffers = 40;
// Two blocks in flight, one of them being decoded, and one more read.
constexpr size_t kLeastBuffers = 4;

// Buffers of capacity bytes for the blocks in flight.
size_t AheadBuffers(size_t capacity) {
    return capacity == 0 ? 0 : std::min(kMostBuffers, kAheadBudget / capacity);
}

}  // namespace

bool TCustomExtractor::FitsAhead() const {
    return AheadBuffers(std::min(FReadBuffer.size(), FOutputBuffer.size())) >= kLeastBuffers;
}

bool TCustomExtractor::DecodeAhead() const {
    if (!CanDecodeAhead() || !FArchiveStream) return false;
    // Without a key the first block asks for one, between its reading and its
    // deciphering: that block goes the ordinary way.
    if ((FCurrentEntry.Flags & efEncrypted) != 0 && FCryptKey.empty()) return false;
    // A file of one block has nothing to overlap.
    if (FCurrentEntry.FileSizes.Size <= FHeader.BlockSize) return false;
    return FitsAhead();
}

TBlockPipeline& TCustomExtractor::Pipeline(size_t capacity) {
    if (!FPipeline || FPipeline->BufferSize() != capacity) {
        FPipeline.reset();
        FReadOnRunning = false;
        FPipeline = std::make_unique<TBlockPipeline>(AheadBuffers(capacity), capacity);
    }
    return *FPipeline;
}

void TCustomExtractor::ReadAhead(TStream& Dest, int64_t& sum) {
    const size_t capacity = std::min(FReadBuffer.size(), FOutputBuffer.size());
    Pipeline(capacity);
    // The worker's run across entries ends here; it starts again after this file.
    FReadOnRunning = false;
    const int64_t dataEnd = static_cast<int64_t>(ArchiveStart()) + FHeader.SegmentSize;
    const int64_t limit = FCurrentEntry.PartSizes.StoredSize;
    int64_t readSum = sum;
    // The first block's segment check has been made by the caller; before each later
    // one the run ends where the caller must look at the segment or the part ends.
    auto reader = [this, capacity, dataEnd, limit, &readSum](TBlockSlot& slot, bool first) {
        if (!first && (readSum >= limit || FArchiveStream->Position() >= dataEnd)) return false;
        TBlockHead head;
        slot.Start = FArchiveStream->Position();
        try {
            ReadBlock(slot.In, capacity, head);
        } catch (...) {
            slot.End = FArchiveStream->Position();
            throw;
        }
        slot.End = FArchiveStream->Position();
        slot.Stored = head.Stored;
        slot.Compressed = head.Compressed;
        slot.Check = head.Check;
        readSum += static_cast<int64_t>(head.Stored) + kBlockHeadSize;
        return true;
    };
    auto decoder = [this, capacity](TBlockSlot* const* slots, size_t count, const TBlockPipeline::TDecoded& decoded) {
        const uint8_t* data[TBlockPipeline::kBatch] = {};
        int32_t sizes[TBlockPipeline::kBatch] = {};
        uint32_t values[TBlockPipeline::kBatch];
        std::fill(std::begin(values), std::end(values), 0xFFFFFFFFu);
        for (size_t i = 0; i < count; ++i) {
            try {
                sizes[i] = DecipherBlock(slots[i]->In, slots[i]->Stored);
                data[i] = slots[i]->In;
            } catch (...) {
                slots[i]->Error = std::current_exception();
            }
        }
        BlockChecksums(count, data, sizes, values);
        for (size_t i = 0; i < count; ++i) {
            if (!slots[i]->Error) {
                try {
                    TBlockHead head{slots[i]->Stored, slots[i]->Compressed, slots[i]->Check};
                    FinishBlock(head, values[i], slots[i]->In, sizes[i], slots[i]->Out, capacity, slots[i]->Data,
                                slots[i]->Length);
                } catch (...) {
                    slots[i]->Error = std::current_exception();
                }
            }
            decoded(i);
        }
    };
    // Taken before the worker starts: from then on the stream is the worker's.
    int64_t consumedEnd = FArchiveStream->Position();
    // One cipher serves the extractor: enciphered blocks are deciphered by the worker only.
    FPipeline->Start(reader, decoder, (FCurrentEntry.Flags & efEncrypted) == 0);
    try {
        while (TBlockSlot* slot = FPipeline->Next()) {
            consumedEnd = slot->End;
            if (slot->Error) std::rethrow_exception(slot->Error);
            DeliverBlock(Dest, slot->Data, slot->Length, slot->Stored, sum);
        }
    } catch (...) {
        // Blocks read past the one that failed are given back.
        FPipeline->Stop();
        FArchiveStream->SetPosition(consumedEnd);
        throw;
    }
}

void TCustomExtractor::DeliverBlock(TStream& Dest, const uint8_t* data, int32_t length, int32_t stored, int64_t& sum) {
    Dest.WriteBuffer(data, length);
    FProcessedBytes += static_cast<long double>(stored) + kBlockHeadSize;
    sum += static_cast<int64_t>(stored) + kBlockHeadSize;
    UpdateProgress();
}
