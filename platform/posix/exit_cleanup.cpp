#include "platform/exit_cleanup.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/drive_map.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct Entry {
    bool used = false;
    int dirFd = AT_FDCWD;  // the registrant's, open while the entry is used
    std::string name;      // native; relative to dirFd
};

// The signals are taken by an ordinary thread (sigwait), not by a handler that could
// interrupt a thread half-way through changing this list: a plain lock is enough.
std::recursive_mutex& Lock() {
    // Never destroyed: the watcher may still need it while static objects go.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::vector<Entry>& Entries() {
    static auto* entries = new std::vector<Entry>;
    return *entries;
}

int Add(int dirFd, std::string name) {
    const std::lock_guard<std::recursive_mutex> guard(Lock());
    auto& entries = Entries();
    size_t slot = 0;
    while (slot < entries.size() && entries[slot].used) ++slot;
    if (slot == entries.size()) entries.emplace_back();
    entries[slot] = Entry{true, dirFd, std::move(name)};
    return static_cast<int>(slot);
}

[[noreturn]] void RemoveAndDie(int signal) {
    // Never released: nothing new is made or renamed while the process ends.
    Lock().lock();
    for (const Entry& entry : Entries())
        if (entry.used) ::unlinkat(entry.dirFd, entry.name.c_str(), 0);
    // Ended as the signal would have ended it, for whoever waits for the process.
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

TRemoveAtAbnormalExit::TRemoveAtAbnormalExit(const std::string& path) {
    std::string native = ToNativePath(path);
    if (!native.empty()) slot_ = Add(AT_FDCWD, std::move(native));
}

TRemoveAtAbnormalExit::TRemoveAtAbnormalExit(int dirFd, const std::string& nativeName) {
    slot_ = Add(dirFd, nativeName);
}

TRemoveAtAbnormalExit::~TRemoveAtAbnormalExit() {
    if (slot_ < 0) return;
    const std::lock_guard<std::recursive_mutex> guard(Lock());
    Entries()[static_cast<size_t>(slot_)] = Entry{};
}

TExitCleanupHold::TExitCleanupHold() { Lock().lock(); }

TExitCleanupHold::~TExitCleanupHold() { Lock().unlock(); }

void CleanUpOnTerminationSignals() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    sigset_t watched;
    sigemptyset(&watched);
    bool any = false;
    for (const int signal : kSignals) {
        // A signal the process was started to ignore (nohup, a background job of a
        // script) stays ignored; one a host handles itself stays its own.
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        sigaddset(&watched, signal);
        any = true;
    }
    if (!any) return;
    // Threads started from here on inherit the mask: only the watcher takes them.
    ::pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    try {
        std::thread([watched] {
            int signal = 0;
            while (::sigwait(&watched, &signal) != 0) {
            }
            RemoveAndDie(signal);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to take them: the signals end the process as before.
        ::pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
    }
}

TStoppableOperation::TStoppableOperation() = default;

TStoppableOperation::~TStoppableOperation() = default;

bool StopRequested() { return false; }

void StopCompleted() {}

}  // namespace platform
