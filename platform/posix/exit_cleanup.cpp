#include "platform/exit_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/drive_map.h"

namespace platform {
namespace {

constexpr int kSlots = 16;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read by the signal handler: a slot's path is complete before it is marked used.
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
Slot g_slots[kSlots];
std::mutex g_lock;
bool g_installed = false;

void RemoveAndDie(int signal) {
    for (Slot& slot : g_slots)
        if (slot.used.load()) ::unlink(slot.path);
    // Ended as the signal would have ended it, for whoever waits for the process.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Only where nobody else handles the signal: a host program's own handler stays.
void InstallHandlers() {
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndDie;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

TRemoveAtAbnormalExit::TRemoveAtAbnormalExit(const std::string& path) {
    const std::string native = ToNativePath(path);
    if (native.empty() || native.size() >= PATH_MAX) return;
    std::lock_guard<std::mutex> guard(g_lock);
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].used.load()) continue;
        std::memcpy(g_slots[i].path, native.c_str(), native.size() + 1);
        g_slots[i].used.store(true);
        slot_ = i;
        break;
    }
    if (slot_ >= 0 && !g_installed) {
        InstallHandlers();
        g_installed = true;
    }
}

TRemoveAtAbnormalExit::~TRemoveAtAbnormalExit() {
    if (slot_ < 0) return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_slots[slot_].used.store(false);
}

}  // namespace platform
