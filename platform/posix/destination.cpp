#include "platform/destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "platform/drive_map.h"
#include "platform/exit_cleanup.h"
#include "platform/locale_text.h"
#include "platform/posix/dos_time.h"
#include "platform/posix/file_handle.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

using Fd = posix::UniqueFd;

TNodeInfo InfoOf(const struct stat& st) {
    TNodeInfo info;
    if (S_ISLNK(st.st_mode))
        info.Kind = TNodeKind::Link;
    else if (S_ISDIR(st.st_mode))
        info.Kind = TNodeKind::Folder;
    else if (S_ISREG(st.st_mode))
        info.Kind = TNodeKind::File;
    else
        info.Kind = TNodeKind::Special;
    info.Size = static_cast<int64_t>(st.st_size);
    info.HasDate = posix::UnixToDos(st.st_mtim.tv_sec, info.DosDateTime);
    info.Permissions = static_cast<uint32_t>(st.st_mode & 07777);
    return info;
}

std::vector<std::string> SplitNative(const std::string& relative) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t end = relative.find('/', start);
        const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

std::string WithBackslash(const std::string& path) {
    return path.empty() || path.back() == '\\' ? path : path + '\\';
}

// The mode a new file gets from the process's umask, read without changing it where
// the system tells it.
mode_t ReadDefaultFileMode() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                found = true;
                break;
            }
        std::fclose(status);
        if (found) return static_cast<mode_t>(0666 & ~mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Read once: nothing in this program changes its umask while it runs.
mode_t DefaultFileMode() {
    static const mode_t mode = ReadDefaultFileMode();
    return mode;
}

// Makes the folder and its parents, following links: these lie above the target, or
// are the target itself, which the user chose. Gives the error of the last folder
// that could not be made (0 for none): why the target is missing is that reason, a
// read-only parent's "Permission denied", not "No such file or directory".
int MakeNativePath(const std::string& native) {
    int error = 0;
    for (size_t i = 1; i <= native.size(); ++i)
        if (i == native.size() || native[i] == '/') {
            const bool made = ::mkdir(native.substr(0, i).c_str(), 0777) == 0;
            error = made || errno == EEXIST ? 0 : errno;
        }
    return error;
}

}  // namespace

struct TDestinationFolder::Impl {
    Fd dir;
    // Files written aside, removed should the process be interrupted. Declared after
    // dir: they go before it closes.
    std::map<std::string, std::unique_ptr<TRemoveAtAbnormalExit>> aside;
};

TNodeInfo InspectNode(const std::string& path) {
    const std::string native = ToNativePath(path);
    struct stat st {};
    if (native.empty() || ::lstat(native.c_str(), &st) != 0) return {};
    return InfoOf(st);
}

std::unique_ptr<TDestinationFolder> TDestinationFolder::Open(const std::string& root, const std::string& folder,
                                                             bool create, TWalkFailure& failure) {
    failure = TWalkFailure{};
    std::string nativeRoot = ToNativePath(root);
    const std::string nativeFolder = ToNativePath(folder);
    if (nativeFolder.empty()) {
        failure = {TWalkBlock::Failed, folder, "the path has no place on this system"};
        return nullptr;
    }
    while (nativeRoot.size() > 1 && nativeRoot.back() == '/') nativeRoot.pop_back();
    std::string relative;
    std::string rootPath = WithBackslash(root);
    if (!nativeRoot.empty() && nativeFolder.compare(0, nativeRoot.size(), nativeRoot) == 0 &&
        (nativeFolder.size() == nativeRoot.size() || nativeFolder[nativeRoot.size()] == '/' || nativeRoot == "/")) {
        relative = nativeFolder.substr(nativeRoot.size());
    } else {
        nativeRoot = nativeFolder;
        rootPath = WithBackslash(folder);
    }

    Fd dir(::open(nativeRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int madeError = 0;
    if (dir.get() < 0 && errno == ENOENT && create) {
        madeError = MakeNativePath(nativeRoot);
        dir.reset(::open(nativeRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (dir.get() < 0) {
        const int error = errno == ENOENT && madeError != 0 ? madeError : errno;
        failure = {error == ENOTDIR ? TWalkBlock::NotFolder : TWalkBlock::Failed, rootPath, std::strerror(error)};
        return nullptr;
    }

    std::string path = rootPath;
    for (const std::string& part : SplitNative(relative)) {
        // The Windows-style name of the component, for the texts.
        std::string shown;
        if (!LocaleTextToAnsi(part, shown)) shown = ToAnsiText(part);
        path += shown;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Fd next(::openat(dir.get(), part.c_str(), flags));
        if (next.get() < 0 && errno == ENOENT && create) {
            if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
                failure = {TWalkBlock::Failed, path, std::strerror(errno)};
                return nullptr;
            }
            next.reset(::openat(dir.get(), part.c_str(), flags));
        }
        if (next.get() < 0) {
            const int error = errno;
            struct stat st {};
            if (::fstatat(dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(st.st_mode)) {
                    failure = {TWalkBlock::Link, path, {}};
                    return nullptr;
                }
                if (!S_ISDIR(st.st_mode)) {
                    failure = {TWalkBlock::NotFolder, path, {}};
                    return nullptr;
                }
            }
            failure = {TWalkBlock::Failed, path, std::strerror(error)};
            return nullptr;
        }
        dir = std::move(next);
        path += '\\';
    }
    auto impl = std::make_unique<Impl>();
    impl->dir = std::move(dir);
    return std::unique_ptr<TDestinationFolder>(new TDestinationFolder(path, std::move(impl)));
}

TDestinationFolder::TDestinationFolder(std::string path, std::unique_ptr<Impl> impl)
    : path_(std::move(path)), impl_(std::move(impl)) {}

TDestinationFolder::~TDestinationFolder() = default;

namespace {

// The native form of one name in the folder; empty when it has none. The system ends
// a name at its first zero byte, as Windows does.
std::string NativeName(const std::string& name) {
    const std::string visible = name.substr(0, name.find('\0'));
    if (visible.empty() || visible == "." || visible == ".." || visible.find_first_of("\\/") != std::string::npos)
        return {};
    std::string native;
    if (!AnsiToLocaleText(visible, native)) return {};
    return native;
}

}  // namespace

TNodeInfo TDestinationFolder::Inspect(const std::string& name) const {
    const std::string native = NativeName(name);
    struct stat st {};
    if (native.empty() || ::fstatat(impl_->dir.get(), native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return InfoOf(st);
}

std::unique_ptr<TFileStream> TDestinationFolder::CreateTemporary(const std::string& name, std::string& tempName) {
    static std::random_device device;
    static std::mt19937 generator(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char text[32];
        std::snprintf(text, sizeof text, ".~%08x.tmp", static_cast<unsigned>(generator()));
        const TExitCleanupHold hold;
        const int fd = ::openat(impl_->dir.get(), text, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw EFCreateError(path_ + name + ": " + std::strerror(errno));
        }
        impl_->aside[text] = std::make_unique<TRemoveAtAbnormalExit>(impl_->dir.get(), text);
        auto handle = std::make_unique<TFileStream::Impl>();
        handle->fd = fd;
        tempName = text;
        return std::make_unique<TFileStream>(path_ + name, std::move(handle));
    }
    throw EFCreateError(path_ + name);
}

std::unique_ptr<TFileStream> TDestinationFolder::OpenRegularForReading(const std::string& name) {
    const std::string native = NativeName(name);
    if (native.empty()) return nullptr;
    // Non-blocking, so that a FIFO put there after the check cannot hold the open.
    Fd fd(::openat(impl_->dir.get(), native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    auto handle = std::make_unique<TFileStream::Impl>();
    handle->fd = fd.release();
    return std::make_unique<TFileStream>(path_ + name, std::move(handle));
}

namespace {

mode_t FinalMode(uint32_t attributes, const TNodeInfo& replaced) {
    mode_t mode = replaced.Kind == TNodeKind::File ? static_cast<mode_t>(replaced.Permissions & 0777) : DefaultFileMode();
    // Write permission goes only to the owner when a read-only file is replaced by a
    // writable one: nobody else gains access.
    if (attributes & 0x01)
        mode &= ~kWriteBits;
    else if ((mode & kWriteBits) == 0)
        mode |= S_IWUSR;
    return mode;
}

}  // namespace

bool TDestinationFolder::SetFinalAttributes(TFileStream& stream, uint32_t attributes, const TNodeInfo& replaced) {
    return ::fchmod(stream.PortHandle().fd, FinalMode(attributes, replaced)) == 0;
}

// Every file is written aside and renamed into place when complete: a file cut short
// by a kill, which nothing can clean up, must never stand under the name it was to
// take, where a later run with --skip or --update would keep it for finished.
std::unique_ptr<TFileStream> TDestinationFolder::CreateInPlace(const std::string&, uint32_t) { return nullptr; }

void TDestinationFolder::RemoveInPlace(const std::string&, TFileStream&) noexcept {}

bool TDestinationFolder::Replace(TFileStream&, const std::string& tempName, const std::string& name,
                                 std::string& reason) {
    const std::string native = NativeName(name);
    if (native.empty()) {
        reason = "the name has no place on this system";
        return false;
    }
    // rename replaces a file or a link at the name itself and follows neither.
    const TExitCleanupHold hold;
    if (::renameat(impl_->dir.get(), tempName.c_str(), impl_->dir.get(), native.c_str()) == 0) {
        impl_->aside.erase(tempName);
        return true;
    }
    reason = std::strerror(errno);
    return false;
}

void TDestinationFolder::Remove(const std::string& tempName) noexcept {
    const TExitCleanupHold hold;
    ::unlinkat(impl_->dir.get(), tempName.c_str(), 0);
    impl_->aside.erase(tempName);
}

}  // namespace platform
