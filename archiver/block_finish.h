// The last steps of a block, shared by the extractor and the worker that reads on
// across entries: compare the check value, then take the stored bytes as they are or
// inflate them into the room of one block. Nothing here raises or reads the
// extractor's state, so that it runs on either thread; the extractor turns a fault
// into its failure.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TBlockFault {
    None,
    Check,     // the check value does not match
    Room,      // the header's block size does not fit the output buffer
    Inflate,   // the block does not inflate
    Produced,  // inflating reported more than the room, or less than nothing
};

// value: BlockChecksum of the size plain bytes at in, not complemented. On None, data
// and length are what the file receives; on Produced, length is what inflating reported.
template <class Inflate>
TBlockFault FinishBlockBytes(bool compressed, uint32_t check, uint32_t value, uint8_t* in, int32_t size, uint8_t* out,
                             size_t outSize, int32_t room, Inflate&& inflate, const uint8_t*& data, int32_t& length) {
    if (~value != check) return TBlockFault::Check;
    if (!compressed) {
        data = in;
        length = size;
        return TBlockFault::None;
    }
    if (room < 0 || static_cast<size_t>(room) > outSize) return TBlockFault::Room;
    int32_t produced = room;
    if (!inflate(out, produced, in, size)) return TBlockFault::Inflate;
    length = produced;
    if (produced < 0 || produced > room) return TBlockFault::Produced;
    data = out;
    return TBlockFault::None;
}
