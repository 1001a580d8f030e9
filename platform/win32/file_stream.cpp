#include <windows.h>

#include "platform/dos_date_time.h"
#include "platform/stream.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/handle.h"

using platform::win32::UniqueFile;

namespace {

DWORD AccessFor(uint16_t mode) {
    switch (mode & 0x3) {
        case fmOpenWrite: return GENERIC_WRITE;
        case fmOpenReadWrite: return GENERIC_READ | GENERIC_WRITE;
        default: return GENERIC_READ;
    }
}

// The compatibility value 0 shares nothing, like fmShareExclusive.
DWORD ShareFor(uint16_t mode) {
    switch (mode & 0xF0) {
        case fmShareDenyWrite: return FILE_SHARE_READ;
        case fmShareDenyRead: return FILE_SHARE_WRITE;
        case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
        default: return 0;
    }
}

HANDLE OpenHandle(const std::string& fileName, uint16_t mode) {
    if (mode == fmCreate || mode == fmCreateNew || mode == fmCreatePrivate) {
        // CREATE_NEW fails on any existing name, a link included. A private file lives
        // in the user's own temporary folder, whose permissions already keep others out.
        return platform::win32::OpenNamed(fileName, GENERIC_READ | GENERIC_WRITE, 0,
                                          mode == fmCreate ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    }
    return platform::win32::OpenNamed(fileName, AccessFor(mode), ShareFor(mode), OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName), impl_(new Impl) {
    impl_->handle = UniqueFile(OpenHandle(fileName, mode));
    if (!impl_->handle) {
        // Throwing here still frees impl_, a member already constructed, although the destructor
        // of the stream itself will not run.
        if (mode == fmCreate || mode == fmCreateNew || mode == fmCreatePrivate) throw EFCreateError(fileName);
        throw EFOpenError(fileName);
    }
}

TFileStream::TFileStream(const std::string& fileName, std::unique_ptr<Impl> impl)
    : fileName_(fileName), impl_(std::move(impl)) {}

TFileStream::~TFileStream() = default;

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    DWORD done = 0;
    // A failed read and the end of the file both give 0, so a caller cannot tell them apart from
    // the result.
    if (!ReadFile(impl_->handle.get(), buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
    return static_cast<int32_t>(done);
}

int32_t TFileStream::ReadAt(int64_t position, void* buffer, int32_t count) {
    // This stream's own move and read: a stream built on it reads through here.
    if (count <= 0 || position < 0 || TFileStream::Seek(position, SeekOrigin::Begin) != position) return 0;
    // The file pointer is left behind the bytes just read, not put back, so a following Read or
    // Write continues from there.
    return TFileStream::Read(buffer, count);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    DWORD done = 0;
    if (!WriteFile(impl_->handle.get(), buffer, static_cast<DWORD>(count), &done, nullptr)) {
        // Taken at once, before another system call can replace it. A later successful write does
        // not clear it.
        impl_->writeError = GetLastError();
        return 0;
    }
    return static_cast<int32_t>(done);
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
    const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER result;
    // Seeking past the end succeeds and does not by itself lengthen the file; a negative resulting
    // position fails and gives -1.
    if (!SetFilePointerEx(impl_->handle.get(), distance, &result, method)) return -1;
    return result.QuadPart;
}

void* TFileStream::SystemHandle() const { return impl_->handle.get(); }

bool TFileStream::GetLastWriteDos(uint32_t& dosDateTime) const {
    FILETIME written, local;
    WORD date = 0, time = 0;
    if (!GetFileTime(impl_->handle.get(), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return false;
    // The date goes in the high word and the time in the low one: 2 January 2024, 03:04:06 is date
    // 0x5822 and time 0x1883, together 0x58221883. DOS times count in steps of two seconds.
    dosDateTime = static_cast<uint32_t>(date) << 16 | time;
    return true;
}

bool TFileStream::SetLastWriteDos(uint32_t dosDateTime) {
    FILETIME local, written;
    // The conversions run in the reverse order of GetLastWriteDos, from DOS fields to local time
    // to UTC; if one fails, the file's time is left untouched.
    if (!platform::DosDateTimeIsValid(dosDateTime) ||
        !DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &written))
        return false;
    return SetFileTime(impl_->handle.get(), nullptr, nullptr, &written) != 0;
}

std::string TFileStream::WriteFailureText() const {
    std::string text = "Cannot write to file " + fileName_;
    if (impl_->writeError != 0) text += ": " + platform::win32::SystemErrorText(impl_->writeError);
    return text;
}
