// Solid archives: the one entry of the archive is itself an archive. It is unpacked
// into a temporary file when the archive opens, and that file stands in for the
// archive until it closes.
#include <cmath>
#include <limits>

#include "archiver/custom_extractor.h"
#include "archiver/support/files.h"
#include "archiver/text_format.h"
#include "platform/files.h"

namespace {

int32_t RoundToInt32(long double value) {
    if (!std::isfinite(value) || value <= 0) return 0;
    if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::llround(value));
}

}  // namespace

void TCustomExtractor::OpenSolid() {
    FIsSolid = (FHeader.Flags & hfSolid) != 0;
    if (!FIsSolid) return;
    ClaimSolidTempFile();
    FState.Include(asFirstHalf);
    try {
        if (FHeader.SegmentInfo.FileCount > 0) {
            LoadCheckedHeader();
            ReadWalkRecord();
            ExtractFileAt(1, FCurrentEntry.EntryOffset, FSolidTempName, RoundToInt32(FArchiveTotal));
            // The inner archive counts afresh.
            FProcessedBytes = 0;
            FElapsedMs = 0;
        }
    } catch (...) {
        FState.Exclude(asFirstHalf);
        RemoveSolidTempFile();
        try {
            CloseArchiveFile();
        } catch (...) {
            // The unpacking's failure is the one to report.
        }
        throw;
    }
    FState.Exclude(asFirstHalf);
    CloseArchiveFile();

    // The entry step takes the claimed file when it writes the solid stream; a claim
    // still held means nothing was unpacked.
    const bool unpacked = FSolidClaim == nullptr;
    FSolidClaim.reset();
    FOptions = FOptions - TOptions{oCreateSolidArchives, oCompress, oCrypt, oWriteSFXCode};
    // The name parts keep describing the outer archive.
    FFileName = FSolidTempName;
    if (unpacked && platform::FileExists(FSolidTempName)) {
        OpenArchiveFile();
        AfterHeaderRead();
        // The buffers follow the archive now open: the inner one's block size.
        AllocateBuffers();
    } else {
        CreateArchive();
    }
}

void TCustomExtractor::CloseSolid() {
    if (!FIsSolid) return;
    // The archive's own name and switches come back, and the temporary file goes,
    // even when closing the file fails.
    struct RestoreAtEnd {
        TCustomExtractor& self;
        ~RestoreAtEnd() {
            self.FFileName = self.FSavedFileName;
            self.SplitArchiveName();
            self.FOptions = self.FSavedOptions;
            self.RemoveSolidTempFile();
        }
    } restoreAtEnd{*this};
    CloseArchiveFile();
}

bool TCustomExtractor::IsSolidTarget(const std::string& fileName) const {
    return FSolidClaim != nullptr && fileName == FSolidTempName;
}

void TCustomExtractor::ClaimSolidTempFile() {
    RemoveSolidTempFile();
    // The names MakeTempFileName would choose, but each one claimed by creating it:
    // a file or link that appears at a name in the shared folder is never written
    // through, and the next name is tried instead.
    const std::string folder = GetTempDirectory();
    const uint32_t tick = TickCount();
    for (uint32_t i = 1; i <= 1001; ++i) {
        const std::string name = FormatText("%s~Archiv-%x.tmp", {folder, static_cast<uint32_t>(tick + i)});
        if (platform::FileExists(name)) continue;
        try {
            // It will hold the deciphered inner archive: nobody else may read it.
            FSolidClaim = std::make_unique<TFileStream>(name, fmCreatePrivate);
            FSolidTempName = name;
            FSolidCleanup = std::make_unique<platform::TRemoveAtAbnormalExit>(name);
            return;
        } catch (const EStreamError&) {
        }
    }
    throw Exception(Messages()->CanNotBuildTempFileName);
}

void TCustomExtractor::RemoveSolidTempFile() noexcept {
    FSolidClaim.reset();
    if (FSolidTempName.empty()) return;
    try {
        // The solid stream's stored attributes may have made it read-only.
        platform::SetFileAttributes(FSolidTempName, faArchive);
        platform::DeleteFile(FSolidTempName);
    } catch (...) {
        // Nothing more can be done; the name is forgotten either way.
    }
    FSolidTempName.clear();
    FSolidCleanup.reset();
}
