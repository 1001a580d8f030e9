#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/drive_map.h"
#include "platform/posix/dos_time.h"
#include "platform/posix/file_handle.h"
#include "platform/posix/unique_fd.h"
#include "platform/stream.h"

namespace {

using platform::posix::UniqueFd;

// POSIX has no share modes. Opens of this process (and of any other program that
// follows the same rule) still see each other's access and share settings through
// shared open-file-description locks on four bytes far beyond any real file data:
// one byte each for "reads", "writes", "denies reading", "denies writing". A new
// open checks the bytes that oppose it before it marks its own.
constexpr off_t kShareLockBase = LLONG_MAX - 16;
enum ShareByte { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

bool SomeoneHolds(int fd, ShareByte which) {
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = kShareLockBase + which;
    lk.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lk) != 0) return false;
    return lk.l_type != F_UNLCK;
}

void Hold(int fd, ShareByte which) {
    struct flock lk {};
    lk.l_type = F_RDLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = kShareLockBase + which;
    lk.l_len = 1;
    // Without read access the descriptor cannot carry a shared lock; such an
    // open then simply goes unseen by others.
    (void)fcntl(fd, F_OFD_SETLK, &lk);
}

struct ShareRequest {
    bool read = false;
    bool write = false;
    bool denyRead = false;
    bool denyWrite = false;
};

ShareRequest ShareFor(uint16_t mode) {
    ShareRequest r;
    if (mode == fmCreate || mode == fmCreateNew || mode == fmCreatePrivate) {
        r.read = r.write = true;
        r.denyRead = r.denyWrite = true;  // created files are held exclusively
        return r;
    }
    switch (mode & 0x3) {
        case fmOpenWrite: r.write = true; break;
        case fmOpenReadWrite: r.read = r.write = true; break;
        default: r.read = true; break;
    }
    switch (mode & 0xF0) {
        case fmShareDenyWrite: r.denyWrite = true; break;
        case fmShareDenyRead: r.denyRead = true; break;
        case fmShareDenyNone: break;
        default: r.denyRead = r.denyWrite = true; break;  // exclusive and compatibility
    }
    return r;
}

bool ShareAllows(int fd, const ShareRequest& r) {
    if (r.read && SomeoneHolds(fd, kDeniesRead)) return false;
    if (r.write && SomeoneHolds(fd, kDeniesWrite)) return false;
    if (r.denyRead && SomeoneHolds(fd, kHasRead)) return false;
    if (r.denyWrite && SomeoneHolds(fd, kHasWrite)) return false;
    return true;
}

void MarkShare(int fd, const ShareRequest& r) {
    if (r.read) Hold(fd, kHasRead);
    if (r.write) Hold(fd, kHasWrite);
    if (r.denyRead) Hold(fd, kDeniesRead);
    if (r.denyWrite) Hold(fd, kDeniesWrite);
}

// Opens the native file for the mode; -1 when the system or the share rule refuses.
int OpenNative(const std::string& native, uint16_t mode) {
    if (native.empty()) return -1;
    const bool createNew = mode == fmCreateNew || mode == fmCreatePrivate;
    const bool creating = mode == fmCreate || createNew;
    int flags = O_CLOEXEC;
    if (createNew) {
        // Never write through a file or a link that someone placed at the name.
        flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    } else if (mode == fmCreate) {
        // Truncated only once the share rule has allowed the open.
        flags |= O_RDWR | O_CREAT;
    } else {
        switch (mode & 0x3) {
            case fmOpenWrite: flags |= O_RDWR; break;  // read access only to carry the share marks
            case fmOpenReadWrite: flags |= O_RDWR; break;
            default: flags |= O_RDONLY; break;
        }
    }
    // A private file is never readable by others, not even for a moment.
    UniqueFd fd(::open(native.c_str(), flags, mode == fmCreatePrivate ? 0600 : 0666));
    if (fd.get() < 0 && !creating && (mode & 0x3) == fmOpenWrite)
        fd.reset(::open(native.c_str(), O_CLOEXEC | O_WRONLY));
    if (fd.get() < 0) return -1;

    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;  // Windows opens no folder as a file
    // A file without write bits is read-only; the owner's privileges (root) must not
    // let a write through where Windows would refuse it.
    const bool writes = creating || (mode & 0x3) != fmOpenRead;
    if (writes && !createNew && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return -1;

    const ShareRequest share = ShareFor(mode);
    if (!ShareAllows(fd.get(), share)) return -1;
    if (mode == fmCreate && ftruncate(fd.get(), 0) != 0) return -1;
    MarkShare(fd.get(), share);
    return fd.release();
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName), impl_(new Impl) {
    impl_->fd = OpenNative(platform::ToNativePath(fileName), mode);
    if (impl_->fd < 0) {
        if (mode == fmCreate || mode == fmCreateNew || mode == fmCreatePrivate) throw EFCreateError(fileName);
        throw EFOpenError(fileName);
    }
}

TFileStream::TFileStream(const std::string& fileName, std::unique_ptr<Impl> impl)
    : fileName_(fileName), impl_(std::move(impl)) {}

TFileStream::~TFileStream() {
    if (impl_ && impl_->fd >= 0) ::close(impl_->fd);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    auto* p = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(impl_->fd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    if (impl_->position >= 0) impl_->position += done;
    return done;
}

int32_t TFileStream::ReadAt(int64_t position, void* buffer, int32_t count) {
    if (count <= 0 || position < 0) return 0;
    return platform::posix::ReadFullyAt(impl_->fd, position, buffer, count);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const auto* p = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(impl_->fd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            impl_->writeError = n < 0 ? errno : 0;
            break;
        }
        done += static_cast<int32_t>(n);
    }
    if (impl_->position >= 0) impl_->position += done;
    return done;
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
    // Each extracted file is placed at its start once: no call for a move to where
    // the descriptor stands already.
    if (impl_->position >= 0 && ((origin == SeekOrigin::Begin && offset == impl_->position) ||
                                 (origin == SeekOrigin::Current && offset == 0)))
        return impl_->position;
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(impl_->fd, static_cast<off_t>(offset), whence);
    impl_->position = result;
    return result;
}

void* TFileStream::SystemHandle() const { return reinterpret_cast<void*>(static_cast<intptr_t>(impl_->fd)); }

bool TFileStream::GetLastWriteDos(uint32_t& dosDateTime) const {
    struct stat st {};
    if (fstat(impl_->fd, &st) != 0) return false;
    return platform::posix::UnixToDos(st.st_mtim.tv_sec, dosDateTime);
}

bool TFileStream::SetLastWriteDos(uint32_t dosDateTime) {
    time_t t = 0;
    if (!platform::posix::DosToUnix(dosDateTime, t)) return false;
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = t;
    return futimens(impl_->fd, times) == 0;
}

std::string TFileStream::WriteFailureText() const {
    std::string text = "Cannot write to file " + fileName_;
    if (impl_->writeError != 0) text += std::string(": ") + std::strerror(impl_->writeError);
    return text;
}
