// A TArchiverRoot that opens its insides to tests: the protected services and state
// become public and the clock is the test's. Dialogs are answered through the
// platform's dialog hook.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archiver/archiver_root.h"

namespace fixtures {

// The using-declarations change access and nothing else: a test that calls one of these members
// runs the base class's own code. What the probe replaces is the tick source and, on request, the
// open mode.
class TRootProbe : public TArchiverRoot {
public:
    TRootProbe(TCreateKey key, TComponent* owner) : TArchiverRoot(key, owner) {
        // Reads Tick at each call, so a test moves time forward by assigning to it, and time
        // stands still otherwise. The lambda holds this, so the probe must stay at its address. It
        // is set after the base constructor has run.
        FTickCounter = [this] { return Tick; };
    }

    // The returned pointer deletes the probe when it goes out of scope, whether or not an owner
    // was passed.
    static std::unique_ptr<TRootProbe> Make(TComponent* owner = nullptr) {
        return std::unique_ptr<TRootProbe>(Create<TRootProbe>(owner));
    }

    // The test's millisecond counter.
    uint32_t Tick = 0;
    // Replaces GetOpenMode when set (for writing headers back).
    uint16_t OpenModeOverride = 0;
    // A flag of its own, so that any mode can be forced, including 0, which could not also mean
    // "not set".
    bool UseOpenModeOverride = false;

    using TArchiverRoot::AddToFileList;
    using TArchiverRoot::AllocateBuffers;
    using TArchiverRoot::ArchiveStart;
    using TArchiverRoot::AskContinue;
    using TArchiverRoot::ClearFileList;
    using TArchiverRoot::CloseArchiveFile;
    using TArchiverRoot::CreateDirectoryPath;
    using TArchiverRoot::EnsureKey;
    using TArchiverRoot::EnsureOpen;
    using TArchiverRoot::FinishOperation;
    using TArchiverRoot::GetHeaderSize;
    using TArchiverRoot::GetSignature;
    using TArchiverRoot::HandleError;
    using TArchiverRoot::IsRemovableDrive;
    using TArchiverRoot::MakeTempFileName;
    using TArchiverRoot::QueryCryptKey;
    using TArchiverRoot::QueryDecryptKey;
    using TArchiverRoot::ReadEntry;
    using TArchiverRoot::ReadHeaderOf;
    using TArchiverRoot::RunOperation;
    using TArchiverRoot::SegmentFileName;
    using TArchiverRoot::ShowTiming;
    using TArchiverRoot::StartOperation;
    using TArchiverRoot::StartTimer;
    using TArchiverRoot::UpdateArchiveTotal;
    using TArchiverRoot::UpdateProgress;
    using TArchiverRoot::UpdateTimer;
    using TArchiverRoot::WriteHeader;

    using TArchiverRoot::FArchiveStream;
    using TArchiverRoot::FArchiveTotal;
    using TArchiverRoot::FCryptKey;
    using TArchiverRoot::FCurrentEntry;
    using TArchiverRoot::FFileName;
    using TArchiverRoot::FFilesDone;
    using TArchiverRoot::FHeader;
    using TArchiverRoot::FOperation;
    using TArchiverRoot::FOptions;
    using TArchiverRoot::FProcessedBytes;
    using TArchiverRoot::FReadBuffer;
    using TArchiverRoot::FSFXSize;
    using TArchiverRoot::FState;
    using TArchiverRoot::FTotalBytes;

protected:
    // Looks at the flag on each call, so a test can switch the override on for one open and off
    // for the next.
    uint16_t GetOpenMode() override {
        return UseOpenModeOverride ? OpenModeOverride : TArchiverRoot::GetOpenMode();
    }
};

}  // namespace fixtures
