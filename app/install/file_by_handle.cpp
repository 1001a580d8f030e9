/*
 * Opens files and folders without following links, then works through the open handle, so that
 * identity, deletion and renaming concern the object that was opened and not whatever its name
 * leads to later. OpenPlain supplies the handle, which the other functions take as a plain
 * pointer. IdentityOf asks for the volume and hands it to IdentityOn, which can also be called
 * with a volume already known. Failure comes back as false or an empty handle. LinkOnTheWay alone
 * starts from names and keeps no handle.
 */
#include "app/install/file_by_handle.h"

#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <vector>

namespace {

// The attributes of an open file; false when they cannot be read.
bool AttributesOf(HANDLE file, DWORD& attributes) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return false;
    attributes = tag.FileAttributes;
    return true;
}

using TQueryInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

// Asks the file system alone about an open file. GetFileInformationByHandle adds the
// volume's serial number, which costs a round trip to the mount manager under Wine
// (half a millisecond a file).
bool QueryFile(HANDLE file, void* data, ULONG size, int kind) {
    // Looked up once, at the first call; should the function not be found, every query fails
    // instead of calling through null.
    static const auto query = reinterpret_cast<TQueryInformationFile>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
    IO_STATUS_BLOCK io{};
    return query && query(file, &io, data, size, static_cast<FILE_INFORMATION_CLASS>(kind)) >= 0;
}

constexpr int kFileInternalInformation = 6;

std::wstring Wide(const std::string& text) {
    // The first call only measures. The length goes in without a terminator, so none is counted;
    // empty text gives length 0 and an empty result.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    // Assigning a handle to itself must not reach Close, which would lose it.
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

void TFileHandle::Close() {
    if (handle_) {
        // Closing on a failure path must leave the error code of the failure itself for the caller
        // to read.
        const DWORD error = GetLastError();
        CloseHandle(static_cast<HANDLE>(handle_));
        SetLastError(error);
    }
    handle_ = nullptr;
}

// The kind is tested twice, by name and again on the handle, because the name may come to mean
// something else between the two calls. A folder where a file is wanted, or the reverse, is
// refused like a link.
TFileHandle OpenPlain(const std::string& path, unsigned long access, bool folder) {
    // The name's own attributes too: some systems follow a link to a file even when
    // asked not to, but report it by name.
    const DWORD named = GetFileAttributesA(path.c_str());
    if (named == INVALID_FILE_ATTRIBUTES) return {};
    if ((named & FILE_ATTRIBUTE_REPARSE_POINT) || ((named & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return {};
    }
    // The first flag opens a link itself instead of its target; the second is needed to open a
    // folder at all.
    HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, while an empty TFileHandle holds
    // null.
    if (handle == INVALID_HANDLE_VALUE) return {};
    TFileHandle file(handle);
    DWORD attributes = 0;
    if (!AttributesOf(handle, attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return {};
    }
    return file;
}

bool VolumeOf(void* file, uint32_t& volume) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(file), &info)) return false;
    volume = info.dwVolumeSerialNumber;
    return true;
}

// The volume is taken on trust and must be the one the file lies on. Nothing is stored in identity
// until all three queries have succeeded.
bool IdentityOn(void* file, uint32_t volume, TFileIdentity& identity) {
    const HANDLE handle = static_cast<HANDLE>(file);
    LARGE_INTEGER index{};
    FILE_STANDARD_INFO standard{};
    FILE_BASIC_INFO basic{};
    if (!QueryFile(handle, &index, sizeof index, kFileInternalInformation) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return false;
    identity.Known = true;
    identity.Volume = volume;
    identity.Index = static_cast<uint64_t>(index.QuadPart);
    identity.Size = standard.EndOfFile.QuadPart;
    identity.Time = basic.LastWriteTime.QuadPart & 0x7FFFFFFFFFFFFFFF;
    return true;
}

bool IdentityOf(void* file, TFileIdentity& identity) {
    uint32_t volume = 0;
    return VolumeOf(file, volume) && IdentityOn(file, volume, identity);
}

bool IdentityOfPath(const std::string& path, TFileIdentity& identity) {
    TFileHandle file = OpenPlain(path, FILE_READ_ATTRIBUTES);
    return file.Valid() && IdentityOf(file.Get(), identity);
}

// Windows does not delete a read-only file this way, so that attribute is taken off first. The
// handle needs delete access.
bool DeleteByHandle(void* file) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(static_cast<HANDLE>(file), FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // Zero would mean "leave the attributes alone": a file with read-only as its sole
        // attribute (1) comes to 0 here and would stay read-only.
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        // Zero times leave the times as they are.
        basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = basic.LastWriteTime.QuadPart =
            basic.ChangeTime.QuadPart = 0;
        SetFileInformationByHandle(static_cast<HANDLE>(file), FileBasicInfo, &basic, sizeof basic);
    }
    // This only marks the file; it goes when its last handle is closed.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(static_cast<HANDLE>(file), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool RenameByHandle(void* file, const std::string& dest, bool replace) {
    const std::wstring name = Wide(dest);
    // Room for the name and its terminator behind the structure. FileNameLength counts bytes
    // without the terminator: 10 characters give 20, while 22 are copied.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(static_cast<HANDLE>(file), FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

// Tests each level from given down to path, both included; path must lie within given. For
// "C:\Apps\" and "C:\Apps\Sub\a.txt" these are "C:\Apps", "C:\Apps\Sub" and the file. Levels above
// given are not looked at.
bool LinkOnTheWay(const std::string& given, const std::string& path) {
    std::string folder = given;
    // A drive root such as "C:\" keeps its backslash.
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    if (path.size() < folder.size()) return true;
    for (size_t i = folder.size(); i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') continue;
        const std::string level = path.substr(0, i);
        if (level.size() <= 3) continue;
        const DWORD named = GetFileAttributesA(level.c_str());
        if (named == INVALID_FILE_ATTRIBUTES) return false;  // nothing further down is there
        if (named & FILE_ATTRIBUTE_REPARSE_POINT) return true;
        HANDLE handle = CreateFileA(level.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // A level that is there but cannot be opened counts as a link, since nothing shows that it
        // is none.
        if (handle == INVALID_HANDLE_VALUE) return true;
        DWORD attributes = 0;
        const bool link = !AttributesOf(handle, attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        CloseHandle(handle);
        if (link) return true;
    }
    return false;
}
