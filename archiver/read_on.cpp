// Reading on across entries: most files of a product are one block long, and the
// worker that decodes the blocks of a file ahead of its writes has nothing to do for
// them. Where the port can read the archive at positions of its own, the worker walks
// on through the records and blocks behind the caller's position, through a view of
// the archive file, and decodes the blocks of plain entries while the caller creates,
// writes and closes the files before them.
//
// The caller's walk is unchanged: it reads every record and every block head from
// the archive stream itself, fires every event, asks every question and applies the
// error action. Of a block it only takes the decoded bytes, and only when the worker
// read the same head at the same place; its stored bytes are then passed over. A
// block the worker has not got, or could not decode, is decoded by the caller as
// before, so a failure keeps its text and its place.
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "archiver/block_finish.h"
#include "archiver/block_pipeline.h"
#include "archiver/custom_extractor.h"
#include "archiver/support/checksum.h"
#include "archiver/support/encoding.h"
#include "archiver/support/paths.h"
#include "platform/file_view.h"

namespace {

// The worker leaves every failure to the caller: a block it cannot decode is marked
// with this and decoded again by the caller, who raises its own failure.
std::exception_ptr NotDecodedHere() {
    static const std::exception_ptr failure = std::make_exception_ptr(std::runtime_error("not decoded ahead"));
    return failure;
}

}  // namespace

void TCustomExtractor::ArchiveStreamClosing() {
    // The worker's view keeps the file open: it goes with the stream.
    if (FPipeline && FReadOnRunning) FPipeline->Stop();
    FReadOnRunning = false;
    FReadOnView.reset();
}

bool TCustomExtractor::CanReadOn() const {
    if (!FArchiveStream || (FCurrentEntry.Flags & efEncrypted) != 0) return false;
    // The port has no view of this archive file.
    if (FReadOnSerial == FArchiveStreamSerial && !FReadOnView) return false;
    return FitsAhead() && AheadInflater() != nullptr;
}

void TCustomExtractor::StartReadOn(int64_t at, int64_t partLeft) {
    const size_t capacity = std::min(FReadBuffer.size(), FOutputBuffer.size());
    TBlockPipeline& pipeline = Pipeline(capacity);
    // The cursor and the view are the worker's while it runs.
    pipeline.Stop();
    FReadOnRunning = false;
    if (!FReadOnView || FReadOnSerial != FArchiveStreamSerial) {
        FReadOnView = TFileView::Of(*FArchiveStream);
        FReadOnSerial = FArchiveStreamSerial;
    }
    if (!FReadOnView) return;
    FReadOnInflater = AheadInflater();
    FReadOnRoom = FHeader.BlockSize;
    FReadOnCursor = TReadOnCursor{at, partLeft, static_cast<int64_t>(ArchiveStart()) + FHeader.SegmentSize, at};

    TFileView& view = *FReadOnView;
    TReadOnCursor& cursor = FReadOnCursor;
    auto reader = [&view, &cursor, capacity](TBlockSlot& slot, bool) {
        try {
            // Past records to the next block of a plain entry, within the segment.
            while (cursor.PartLeft <= 0) {
                if (cursor.Position >= cursor.DataEnd) break;
                view.SetPosition(cursor.Position);
                TFileEntry entry;
                ReadEntryRecord(view, entry);
                const int64_t stored = entry.PartSizes.StoredSize;
                if (stored < 0) break;
                cursor.Position = view.Position();
                // Enciphered blocks are deciphered by the caller only; a file of no
                // bytes has no blocks that are read; a small part costs the caller
                // about as much to take over as to decode.
                if ((entry.Flags & efEncrypted) != 0 || entry.FileSizes.Size == 0 || stored < kReadOnSmallPart)
                    cursor.Position += stored;
                else
                    cursor.PartLeft = stored;
            }
            if (cursor.PartLeft <= 0 || cursor.Position + kBlockHeadSize > cursor.DataEnd) {
                cursor.StoppedAt = cursor.Position;
                return false;
            }
            view.SetPosition(cursor.Position);
            const int32_t length = ReadInteger(view);
            const auto check = static_cast<uint32_t>(ReadInteger(view));
            bool compressed = false;
            int32_t stored = 0;
            SplitSignedLength(length, compressed, stored);
            const int64_t stated = length < 0 ? -static_cast<int64_t>(length) : length;
            // What the caller refuses as damage is left for it to find.
            if (stated > static_cast<int64_t>(capacity) || kBlockHeadSize + stated > cursor.PartLeft ||
                cursor.Position + kBlockHeadSize + stated > cursor.DataEnd) {
                cursor.StoppedAt = cursor.Position;
                return false;
            }
            view.ReadBuffer(slot.In, stored);
            slot.Start = cursor.Position;
            slot.End = cursor.Position + kBlockHeadSize + stored;
            slot.Stored = stored;
            slot.Compressed = compressed;
            slot.Check = check;
            cursor.Position = slot.End;
            cursor.PartLeft -= kBlockHeadSize + stored;
            return true;
        } catch (...) {
            cursor.StoppedAt = cursor.Position;
            return false;
        }
    };
    auto decoder = [inflate = FReadOnInflater, room = FReadOnRoom, capacity](TBlockSlot* const* slots, size_t count,
                                                                   const TBlockPipeline::TDecoded& decoded) {
        const uint8_t* data[TBlockPipeline::kBatch] = {};
        int32_t sizes[TBlockPipeline::kBatch] = {};
        uint32_t values[TBlockPipeline::kBatch];
        std::fill(std::begin(values), std::end(values), 0xFFFFFFFFu);
        for (size_t i = 0; i < count; ++i) {
            data[i] = slots[i]->In;
            sizes[i] = slots[i]->Stored;
        }
        BlockChecksums(count, data, sizes, values);
        for (size_t i = 0; i < count; ++i) {
            TBlockSlot& slot = *slots[i];
            if (FinishBlockBytes(slot.Compressed, slot.Check, values[i], slot.In, slot.Stored, slot.Out, capacity, room,
                                 inflate, slot.Data, slot.Length) != TBlockFault::None)
                slot.Error = NotDecodedHere();
            decoded(i);
        }
    };
    pipeline.Start(reader, decoder, true, at);
    FReadOnRunning = true;
    FReadOnLastAt = at;
}

bool TCustomExtractor::TakeReadOn(int64_t partLeft, TBlockHead& head, const uint8_t*& data, int32_t& length) {
    const int64_t at = FArchiveStream->Position();
    // A run of another opening, another block size (and so other buffers) or other
    // hooks, or one the caller has gone back behind, is of no use.
    if (!FReadOnRunning || FReadOnSerial != FArchiveStreamSerial || FReadOnInflater != AheadInflater() ||
        FReadOnRoom != FHeader.BlockSize || at < FReadOnLastAt)
        StartReadOn(at, partLeft);
    if (!FReadOnRunning) return false;
    FReadOnLastAt = at;
    bool ended = false;
    TBlockSlot* slot = FPipeline->Take(at, ended, FReadOnWaits);
    // A run that stopped where the caller now stands or before (at a record it could
    // not read, say, that the caller has read) goes on from here.
    if (slot == nullptr && ended && at >= FReadOnCursor.StoppedAt) {
        StartReadOn(at, partLeft);
        if (!FReadOnRunning) return false;
        slot = FPipeline->Take(at, ended, FReadOnWaits);
    }
    if (slot == nullptr || slot->Error) return false;
    const int32_t stated = ReadInteger(*FArchiveStream);
    const auto check = static_cast<uint32_t>(ReadInteger(*FArchiveStream));
    SplitSignedLength(stated, head.Compressed, head.Stored);
    head.Check = check;
    if (head.Stored != slot->Stored || head.Compressed != slot->Compressed || head.Check != slot->Check) {
        FArchiveStream->SetPosition(at);
        return false;
    }
    FArchiveStream->Seek(head.Stored, SeekOrigin::Current);
    data = slot->Data;
    length = slot->Length;
    ++FBlocksReadOn;
    return true;
}
