/*
 * Converts the fixed binary stamp block to a TReleaseStamp and back. Both directions use the same
 * field offsets and little-endian helpers, so a change of layout has to be made in the reader and
 * the writer together. Reading checks version, kind and count before it touches an item; writing
 * checks the space first and then rewrites all that follows the marker.
 */
#include "archiver/release_stamp.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Starts at the highest byte and shifts down, so the result depends neither on the machine's byte
// order nor on p being aligned: the bytes 01 02 00 00 give 0x0201, which is 513.
uint64_t Load(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

void Store(uint8_t* p, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::optional<TReleaseStamp> ParseReleaseStamp(const uint8_t* block, size_t size) {
    if (size < kReleaseStampHeaderSize) throw std::runtime_error("the release stamp is cut short");
    const uint64_t version = Load(block + 32, 4);
    if (version == 0) return std::nullopt;
    if (version != 1) throw std::runtime_error("the release stamp has an unknown version");
    TReleaseStamp stamp;
    const uint64_t kind = Load(block + 36, 4);
    if (kind != static_cast<uint32_t>(TReleaseKind::Folder) && kind != static_cast<uint32_t>(TReleaseKind::SingleFile))
        throw std::runtime_error("the release stamp names an unknown kind of release");
    stamp.Kind = static_cast<TReleaseKind>(kind);
    // The count is held against the space by division before an item is read, so the loop below
    // stays inside the block: 16384 bytes leave (16384 - 48) / 48 = 340 whole items, a script and
    // 339 segments.
    const uint64_t count = Load(block + 40, 4);
    // A script and at least one segment; a single file holds exactly one segment.
    if (count < 2 || count > (size - kReleaseStampHeaderSize) / kReleaseStampItemSize ||
        (stamp.Kind == TReleaseKind::SingleFile && count != 2))
        throw std::runtime_error("the release stamp lists a wrong number of items");
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = block + kReleaseStampHeaderSize + i * kReleaseStampItemSize;
        TReleaseItem item;
        item.Offset = Load(p, 8);
        item.Length = Load(p + 8, 8);
        std::copy(p + 16, p + 48, item.Digest.begin());
        stamp.Items.push_back(item);
    }
    return stamp;
}

void FormatReleaseStamp(const TReleaseStamp& stamp, uint8_t* block, size_t size) {
    if (size < kReleaseStampHeaderSize || stamp.Items.size() > (size - kReleaseStampHeaderSize) / kReleaseStampItemSize)
        throw std::runtime_error("the release has " + std::to_string(stamp.Items.size() - 1) +
                                 " segments; the wizard's stamp holds at most " +
                                 std::to_string(kReleaseStampMaxItems - 1) + ": use a larger --segment-size");
    // Clearing first leaves no items of an earlier, longer stamp behind and sets the reserved
    // field to 0.
    std::fill(block + kReleaseStampMarkerSize, block + size, uint8_t{0});
    Store(block + 32, 1, 4);
    Store(block + 36, static_cast<uint32_t>(stamp.Kind), 4);
    Store(block + 40, stamp.Items.size(), 4);
    for (size_t i = 0; i < stamp.Items.size(); ++i) {
        uint8_t* p = block + kReleaseStampHeaderSize + i * kReleaseStampItemSize;
        Store(p, stamp.Items[i].Offset, 8);
        Store(p + 8, stamp.Items[i].Length, 8);
        std::copy(stamp.Items[i].Digest.begin(), stamp.Items[i].Digest.end(), p + 16);
    }
}
