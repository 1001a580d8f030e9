// The release stamp: a block reserved in the wizard's resources (RCDATA
// "RELEASESTAMP", resources/release_stamp.bin) that the release command fills in
// before the wizard is signed, so that the signature covers it. It lists the digest
// of everything a run of that wizard will read:
//
//   offset  size  field
//        0    32  marker, by which the release command finds the block in the file
//       32     4  version: 0 = not stamped (the wizard checks nothing), 1
//       36     4  kind: 1 = folder release, 2 = single file
//       40     4  number of items
//       44     4  reserved, 0
//       48  48*n  items: offset (8), length (8), SHA-256 of those bytes (32)
//
// Item 0 is the install script, item k (k >= 1) segment k of the archive. In a
// folder release every item is a whole file beside the wizard (offset 0). In a
// single file both live in the wizard's own file behind its image: the script in
// the tag region, the archive after it, where the version strings "SFXCodeSize"
// and "TagInfoSize" say it starts. Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crypto/sha256.h"

inline constexpr char kReleaseStampResource[] = "RELEASESTAMP";
inline constexpr size_t kReleaseStampSize = 16384;
inline constexpr size_t kReleaseStampMarkerSize = 32;
inline constexpr size_t kReleaseStampHeaderSize = 48;
inline constexpr size_t kReleaseStampItemSize = 48;
inline constexpr size_t kReleaseStampMaxItems = (kReleaseStampSize - kReleaseStampHeaderSize) / kReleaseStampItemSize;

enum class TReleaseKind : uint32_t { Folder = 1, SingleFile = 2 };

struct TReleaseItem {
    uint64_t Offset = 0;
    uint64_t Length = 0;
    TSha256::TDigest Digest{};
};

struct TReleaseStamp {
    TReleaseKind Kind = TReleaseKind::Folder;
    // [0] the install script, [k] segment k of the archive.
    std::vector<TReleaseItem> Items;
};

// The stamp a block holds; empty for a block never stamped. A block that is stamped
// but malformed raises std::runtime_error: a signed wizard must not take it for
// unstamped and check nothing.
std::optional<TReleaseStamp> ParseReleaseStamp(const uint8_t* block, size_t size);

// Writes the stamp into a block of kReleaseStampSize bytes, leaving its marker.
// std::runtime_error when there are more items than the block holds.
void FormatReleaseStamp(const TReleaseStamp& stamp, uint8_t* block, size_t size);
