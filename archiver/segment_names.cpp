/*
 * Takes an archive's file name apart into drive, folder, base and extension, and builds the name
 * of segment n from those parts. Building a name also makes n the current segment, which decides
 * the offset ArchiveStart reports.
 */
#include <algorithm>

#include "archiver/archiver_root.h"
#include "archiver/support/paths.h"

void TArchiverRoot::SplitArchiveName() {
    const std::string& name = FFileName;
    FArchiveDrive = ExtractFileDrive(name);
    FArchiveDir = AppendTrailingBackslash(ExtractFilePath(name));
    FArchiveDir.erase(0, std::min(FArchiveDrive.size(), FArchiveDir.size()));
    FArchiveExt = ExtractFileExt(name);
    FArchiveBase = ExtractFileName(name);
    if (!FArchiveExt.empty() && !FArchiveBase.empty())
        FArchiveBase.resize(FArchiveBase.size() - std::min(FArchiveExt.size(), FArchiveBase.size()));
    // A later segment's name ends in "-" and its number; the base is what precedes it.
    if (!FArchiveBase.empty()) {
        size_t i = FArchiveBase.size();
        while (i > 0 && FArchiveBase[i - 1] >= '0' && FArchiveBase[i - 1] <= '9') --i;
        // "game-002" is cut to "game", while "game2" has no dash before its digits and stays
        // whole.
        if (i > 0 && FArchiveBase[i - 1] == '-') FArchiveBase.resize(i - 1);
    }
}

std::string TArchiverRoot::SegmentFileName(uint16_t number) {
    FCurrentSegment = number;
    const std::string stem = FArchiveDrive + FArchiveDir + FArchiveBase;
    if (number == 1) return stem + FArchiveExt;
    std::string digits = std::to_string(number);
    // The number is padded to at least three digits: 2 gives "-002.mmm", 1234 gives "-1234.mmm".
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return stem + "-" + digits + ".mmm";
}

void TArchiverRoot::ComputeStartOffset(const std::string& fileName) {
    if (FSFXSize > 0) FStartOffset = IsExecutableFile(fileName) ? FSFXSize : 0;
}

// With FSFXSize set the offset holds for later segments too, because ComputeStartOffset has made
// it 0 for a file that is not executable.
int32_t TArchiverRoot::ArchiveStart() const { return (FCurrentSegment == 1 || FSFXSize > 0) ? FStartOffset : 0; }
