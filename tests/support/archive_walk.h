// Reads what the writer made the way every reader of the format does - the
// container's own header and record reading, then the blocks: decipher, check,
// inflate - and checks on the way every rule a reader relies on. The check value
// and the deciphering loop are written here again, apart from the writer, so that
// the two cannot share one mistake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/format.h"

namespace fixtures {

// NOT BlockChecksum(0xFFFFFFFF, data): the table looked up by byte offset.
uint32_t ReferenceBlockCheck(const uint8_t* data, size_t size);

struct TWalkedBlock {
    int32_t Length = 0;  // as stored: negative for a stored block
    uint32_t Check = 0;
    std::vector<uint8_t> Data;  // BlockData as stored
};

struct TWalkedPart {
    int Segment = 0;  // 1 for the first
    TFileEntry Entry;
    std::vector<TWalkedBlock> Blocks;
};

struct TWalkedEntry {
    std::vector<TWalkedPart> Parts;
    std::vector<uint8_t> Content;  // the decoded file
    const TFileEntry& First() const { return Parts.front().Entry; }
};

struct TWalkedArchive {
    std::vector<TArchiveHeader> Headers;  // one per segment
    std::vector<TWalkedEntry> Entries;
    const TWalkedEntry* Find(const std::string& name) const;
};

// Walks the segment files in order (segment 1 first); startOffset is where the
// archive begins in segment 1. Every broken rule is a test failure.
TWalkedArchive WalkArchive(const std::vector<std::string>& segmentFiles, int32_t startOffset = 0,
                           const std::string& key = "");

}  // namespace fixtures
