#include "platform/exit_cleanup.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/win32/names.h"

namespace platform {
namespace {

struct Entry {
    bool used = false;
    std::string path;
    bool wideNames = false;  // the path goes to the wide function, as wide
    std::wstring wide;
};

// Never destroyed: the console handler's thread may still need them while static
// objects go.
std::recursive_mutex& Lock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::vector<Entry>& Entries() {
    static auto* entries = new std::vector<Entry>;
    return *entries;
}

std::atomic<bool> g_stop{false};
std::atomic<int> g_stoppable{0};
HANDLE g_unwound = nullptr;

bool SomethingHalfMade() {
    if (g_stoppable.load() > 0) return true;
    const std::lock_guard<std::recursive_mutex> guard(Lock());
    for (const Entry& entry : Entries())
        if (entry.used) return true;
    return false;
}

// Runs on a thread of its own that the system starts for the event. A file that is
// still open cannot be deleted on Windows: the operation itself has to unwind, so the
// first Ctrl-C only asks it to stop at its next step.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    const bool first = !g_stop.exchange(true);
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    // Nothing half made: end at once, as without this handler.
    if (!SomethingHalfMade()) return FALSE;
    if (interrupt && first) return TRUE;
    // Closing, logging off, shutting down, or Ctrl-C again while the operation did
    // not stop: a moment for it to unwind (the system allows some seconds), then
    // away with whatever can go.
    if (first && g_unwound) WaitForSingleObject(g_unwound, 3000);
    Lock().lock();
    for (const Entry& entry : Entries()) {
        if (!entry.used) continue;
        if (entry.wideNames)
            DeleteFileW(entry.wide.c_str());
        else
            DeleteFileA(entry.path.c_str());
    }
    return FALSE;
}

}  // namespace

TRemoveAtAbnormalExit::TRemoveAtAbnormalExit(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(Lock());
    auto& entries = Entries();
    size_t slot = 0;
    while (slot < entries.size() && entries[slot].used) ++slot;
    if (slot == entries.size()) entries.emplace_back();
    // Converted now: the handler's thread should do no more than delete.
    const bool wideNames = win32::WideNames();
    std::wstring wide;
    if (wideNames) win32::ToWide(path, wide);
    entries[slot] = Entry{true, path, wideNames, std::move(wide)};
    slot_ = static_cast<int>(slot);
}

TRemoveAtAbnormalExit::~TRemoveAtAbnormalExit() {
    if (slot_ < 0) return;
    const std::lock_guard<std::recursive_mutex> guard(Lock());
    Entries()[static_cast<size_t>(slot_)] = Entry{};
}

TStoppableOperation::TStoppableOperation() { ++g_stoppable; }

TStoppableOperation::~TStoppableOperation() { --g_stoppable; }

TExitCleanupHold::TExitCleanupHold() { Lock().lock(); }

TExitCleanupHold::~TExitCleanupHold() { Lock().unlock(); }

void CleanUpOnTerminationSignals() {
    if (!g_unwound) g_unwound = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested() { return g_stop.load(); }

void StopCompleted() {
    if (g_unwound) SetEvent(g_unwound);
}

}  // namespace platform
