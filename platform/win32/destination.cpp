#include "platform/destination.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/win32/file_handle.h"
#include "platform/win32/handle.h"
#include "platform/windows_node_kind.h"

namespace platform {
namespace {

using win32::UniqueFile;

constexpr NTSTATUS kObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kObjectNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kObjectPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS kProcedureNotFound = static_cast<NTSTATUS>(0xC000007A);

// A folder is held with an access that takes part in sharing (listing and traversing
// it) and without delete sharing: while it is held nobody can open it to rename or
// delete it, so it cannot be moved away and replaced by a junction. Attribute access
// alone would take no part in sharing.
constexpr ACCESS_MASK kHoldAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The native calls that open and rename a file relative to a folder handle. ntdll is
// mapped into every process from the system folder before any program code runs, so
// it is asked for by name and never searched for.
struct TNtCalls {
    decltype(&NtCreateFile) CreateFile = nullptr;
    decltype(&NtQueryInformationFile) QueryInformationFile = nullptr;
    decltype(&NtSetInformationFile) SetInformationFile = nullptr;
    decltype(&RtlNtStatusToDosError) StatusToDosError = nullptr;
};

template <class F>
F NtProc(HMODULE ntdll, const char* name) {
    return ntdll ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

const TNtCalls& Nt() {
    static const TNtCalls calls = [] {
        TNtCalls c;
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        c.CreateFile = NtProc<decltype(c.CreateFile)>(ntdll, "NtCreateFile");
        c.QueryInformationFile = NtProc<decltype(c.QueryInformationFile)>(ntdll, "NtQueryInformationFile");
        c.SetInformationFile = NtProc<decltype(c.SetInformationFile)>(ntdll, "NtSetInformationFile");
        c.StatusToDosError = NtProc<decltype(c.StatusToDosError)>(ntdll, "RtlNtStatusToDosError");
        return c;
    }();
    return calls;
}

std::string StatusText(NTSTATUS status) {
    const DWORD code = Nt().StatusToDosError ? Nt().StatusToDosError(status) : ERROR_PROC_NOT_FOUND;
    return win32::SystemErrorText(code);
}

bool IsNotFound(NTSTATUS status) { return status == kObjectNameNotFound || status == kObjectPathNotFound; }

// One name of a folder in the system's own characters; false for what cannot be a
// single name there (empty, ".", "..", separators, characters of no code page).
bool WideName(const std::string& name, std::wstring& wide) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    return win32::ToWide(name, wide) && !wide.empty();
}

// Opens name inside the folder dir by the native call, so that the name is looked up
// in that very folder whatever has become of its path since. Synchronous, as the file
// stream wants it.
NTSTATUS OpenRelative(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG sharing, ULONG disposition,
                      ULONG options, UniqueFile& out) {
    if (!Nt().CreateFile) return kProcedureNotFound;
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status =
        Nt().CreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, sharing,
                        disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (NT_SUCCESS(status)) out.reset(handle);
    return status;
}

// The reparse tag of an open file; a reparse point whose tag cannot be read counts as
// a link.
uint32_t ReparseTag(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFORMATION tag{};
    IO_STATUS_BLOCK io{};
    if (!Nt().QueryInformationFile ||
        !NT_SUCCESS(Nt().QueryInformationFile(handle, &io, &tag, sizeof tag, FileAttributeTagInformation)))
        return kReparseTagSymlink;
    return static_cast<uint32_t>(tag.ReparseTag);
}

void SetDate(TNodeInfo& info, const FILETIME& written) {
    FILETIME local;
    WORD date = 0, time = 0;
    if (FileTimeToLocalFileTime(&written, &local) && FileTimeToDosDateTime(&local, &date, &time)) {
        info.HasDate = true;
        info.DosDateTime = static_cast<uint32_t>(date) << 16 | time;
    }
}

// What an open handle is: a reparse point is asked for its tag. Only what the file
// system itself knows is asked for: GetFileInformationByHandle would add the volume's
// serial number, a round trip to the mount manager under Wine.
bool InfoOfHandle(HANDLE handle, TNodeInfo& info) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return false;
    const uint32_t tag = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ReparseTag(handle) : 0;
    info = TNodeInfo{};
    info.Kind = WindowsNodeKind(basic.FileAttributes, tag);
    info.Size = standard.EndOfFile.QuadPart;
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
    written.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(basic.LastWriteTime.QuadPart) >> 32);
    SetDate(info, written);
    return true;
}

// What stands at name in the folder dir, not followed. Something that is there but
// cannot be opened to look at counts as a file (seen is false): it is not written
// through, and a replacement of it fails with the system's reason.
TNodeInfo InspectRelative(HANDLE dir, const std::wstring& name, bool* seen = nullptr) {
    UniqueFile handle;
    const NTSTATUS status = OpenRelative(dir, name, FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                         FILE_OPEN_REPARSE_POINT, handle);
    TNodeInfo info;
    const bool opened = !IsNotFound(status) && NT_SUCCESS(status) && InfoOfHandle(handle.get(), info);
    if (seen) *seen = opened || IsNotFound(status);
    if (!opened && !IsNotFound(status)) {
        info = TNodeInfo{};
        info.Kind = TNodeKind::File;
    }
    return info;
}

// The path as the system reads it: forward slashes, "." and "..", and a trailing dot
// or space of a part are what the system makes of them, so that the target and the
// folders below it are compared as the system will open them.
std::string FullPath(const std::string& path) {
    std::string full;
    if (path.empty() || !win32::FullPathOf(path, full)) return path;
    return full;
}

std::string WithBackslash(const std::string& path) {
    return path.empty() || path.back() == '\\' ? path : path + '\\';
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    if (!win32::WideNames())
        return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(), static_cast<int>(prefix.size()),
                              prefix.data(), static_cast<int>(prefix.size())) == CSTR_EQUAL;
    // The letters are those of the code page of names, which the ANSI compare would
    // read in the system's.
    std::wstring head, wide;
    return win32::ToWide(text.substr(0, prefix.size()), head) && win32::ToWide(prefix, wide) &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, head.data(), static_cast<int>(head.size()), wide.data(),
                          static_cast<int>(wide.size())) == CSTR_EQUAL;
}

}  // namespace

struct TDestinationFolder::Impl {
    UniqueFile root;
    std::vector<UniqueFile> held;
    HANDLE Folder() const { return held.empty() ? root.get() : held.back().get(); }
};

TNodeInfo InspectNode(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The attributes and times of a link are its own, not its target's.
    if (!win32::AttributeDataOf(path, data)) return {};
    uint32_t tag = 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        UniqueFile handle(win32::OpenNamed(path, FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
        tag = handle ? ReparseTag(handle.get()) : kReparseTagSymlink;
    }
    TNodeInfo info;
    info.Kind = WindowsNodeKind(data.dwFileAttributes, tag);
    info.Size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    SetDate(info, data.ftLastWriteTime);
    return info;
}

std::unique_ptr<TDestinationFolder> TDestinationFolder::Open(const std::string& root, const std::string& folder,
                                                             bool create, TWalkFailure& failure) {
    failure = TWalkFailure{};
    std::string rootPath = WithBackslash(FullPath(root));
    const std::string folderPath = WithBackslash(FullPath(folder));
    std::string relative;
    if (!root.empty() && StartsWithNoCase(folderPath, rootPath))
        relative = folderPath.substr(rootPath.size());
    else
        rootPath = folderPath;

    // The target and what lies above it are the user's choice, links included.
    DWORD attr = win32::AttributesOf(rootPath);
    if (attr == INVALID_FILE_ATTRIBUTES && create) {
        for (size_t i = 3; i <= rootPath.size(); ++i)
            if (i == rootPath.size() || rootPath[i] == '\\') win32::MakeFolder(rootPath.substr(0, i));
        attr = win32::AttributesOf(rootPath);
    }
    if (attr == INVALID_FILE_ATTRIBUTES) {
        failure = {TWalkBlock::Failed, rootPath, win32::SystemErrorText(GetLastError())};
        return nullptr;
    }
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        failure = {TWalkBlock::NotFolder, rootPath, {}};
        return nullptr;
    }

    auto impl = std::make_unique<Impl>();
    // Everything below is reached from this handle. The target may be renamed while
    // it is held (it is the user's own); what is written goes on into the folder held.
    impl->root.reset(
        win32::OpenNamed(rootPath, kHoldAccess, kHoldSharing | FILE_SHARE_DELETE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    if (!impl->root) {
        failure = {TWalkBlock::Failed, rootPath, win32::SystemErrorText(GetLastError())};
        return nullptr;
    }

    std::string path = rootPath;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('\\', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        path += part;
        std::wstring name;
        if (!WideName(part, name)) {
            failure = {TWalkBlock::Failed, path, win32::SystemErrorText(ERROR_INVALID_NAME)};
            return nullptr;
        }
        // Opened or made in the folder held last; a link or junction is opened itself,
        // not followed, and then refused.
        UniqueFile held;
        const NTSTATUS status = OpenRelative(impl->Folder(), name, kHoldAccess, kHoldSharing,
                                             create ? FILE_OPEN_IF : FILE_OPEN,
                                             FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, held);
        TNodeInfo node;
        if (!NT_SUCCESS(status)) {
            // A link, or a file, where the folder should be; else the system's reason.
            bool seen = false;
            node = InspectRelative(impl->Folder(), name, &seen);
            if (!seen || node.Kind == TNodeKind::Missing || node.Kind == TNodeKind::Folder) {
                failure = {TWalkBlock::Failed, path, StatusText(status)};
                return nullptr;
            }
        } else if (!InfoOfHandle(held.get(), node)) {
            failure = {TWalkBlock::Failed, path, win32::SystemErrorText(GetLastError())};
            return nullptr;
        }
        if (node.Kind == TNodeKind::Link) {
            failure = {TWalkBlock::Link, path, {}};
            return nullptr;
        }
        if (node.Kind != TNodeKind::Folder) {
            failure = {TWalkBlock::NotFolder, path, {}};
            return nullptr;
        }
        impl->held.push_back(std::move(held));
        path += '\\';
    }
    return std::unique_ptr<TDestinationFolder>(new TDestinationFolder(path, std::move(impl)));
}

TDestinationFolder::TDestinationFolder(std::string path, std::unique_ptr<Impl> impl)
    : path_(std::move(path)), impl_(std::move(impl)) {}

TDestinationFolder::~TDestinationFolder() = default;

TNodeInfo TDestinationFolder::Inspect(const std::string& name) const {
    std::wstring wide;
    if (!WideName(name, wide)) return {};
    return InspectRelative(impl_->Folder(), wide);
}

std::unique_ptr<TFileStream> TDestinationFolder::CreateTemporary(const std::string& name, std::string& tempName) {
    static std::random_device device;
    static std::mt19937 generator(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char text[32];
        // The undo of an installation knows this form of name (app/install/journal_undo.cpp).
        std::snprintf(text, sizeof text, "~%08x.tmp", static_cast<unsigned>(generator()));
        std::wstring wide;
        WideName(text, wide);
        // Nobody else may open it while it is written; a new name only, so nothing
        // that stands there, a link included, is opened. Delete access lets it take
        // its name through this very handle.
        UniqueFile file;
        const NTSTATUS status = OpenRelative(impl_->Folder(), wide, GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                             FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
        if (status == kObjectNameCollision) continue;
        if (!NT_SUCCESS(status)) break;
        auto handle = std::make_unique<TFileStream::Impl>();
        handle->handle = std::move(file);
        tempName = text;
        return std::make_unique<TFileStream>(path_ + name, std::move(handle));
    }
    throw EFCreateError(path_ + name);
}

// Every file is written aside here: a file that fails must not be left under its
// name even for a moment.
std::unique_ptr<TFileStream> TDestinationFolder::CreateInPlace(const std::string&, uint32_t) { return nullptr; }

void TDestinationFolder::RemoveInPlace(const std::string&, TFileStream&) noexcept {}

std::unique_ptr<TFileStream> TDestinationFolder::OpenRegularForReading(const std::string& name) {
    std::wstring wide;
    if (!WideName(name, wide)) return nullptr;
    UniqueFile file;
    if (!NT_SUCCESS(OpenRelative(impl_->Folder(), wide, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, file)))
        return nullptr;
    TNodeInfo node;
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !InfoOfHandle(file.get(), node) || node.Kind != TNodeKind::File)
        return nullptr;
    auto handle = std::make_unique<TFileStream::Impl>();
    handle->handle = std::move(file);
    return std::make_unique<TFileStream>(path_ + name, std::move(handle));
}

bool TDestinationFolder::SetFinalAttributes(TFileStream& stream, uint32_t attributes, const TNodeInfo&) {
    FILE_BASIC_INFO basic{};
    // Zero times leave the times as they are.
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return SetFileInformationByHandle(stream.PortHandle().handle.get(), FileBasicInfo, &basic, sizeof basic) != 0;
}

namespace {

// Sets the attributes of an open file, its times left as they are.
bool SetAttributes(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// The file at name in the folder, opened to change its attributes, not followed.
UniqueFile OpenForAttributes(HANDLE dir, const std::wstring& name) {
    UniqueFile file;
    OpenRelative(dir, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                 FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, file);
    return file;
}

}  // namespace

bool TDestinationFolder::Replace(TFileStream& temporary, const std::string&, const std::string& name,
                                 std::string& reason) {
    std::wstring wide;
    if (!WideName(name, wide)) {
        reason = win32::SystemErrorText(ERROR_INVALID_NAME);
        return false;
    }
    const HANDLE folder = impl_->Folder();
    // Windows replaces no read-only file; the mark is taken off a plain file only, and
    // put back when the replacement fails. The handle is closed before the rename:
    // a file that is open cannot be replaced.
    DWORD marked = 0;
    {
        UniqueFile old = OpenForAttributes(folder, wide);
        TNodeInfo node;
        FILE_BASIC_INFO data{};
        if (old && InfoOfHandle(old.get(), node) && node.Kind == TNodeKind::File &&
            GetFileInformationByHandleEx(old.get(), FileBasicInfo, &data, sizeof data) &&
            (data.FileAttributes & FILE_ATTRIBUTE_READONLY) &&
            SetAttributes(old.get(), data.FileAttributes & ~FILE_ATTRIBUTE_READONLY))
            marked = data.FileAttributes;
    }
    // Renamed through its own handle to a name in the held folder: a link at the name
    // is replaced itself and its target is not touched.
    const size_t bytes = wide.size() * sizeof(wchar_t);
    std::vector<uint64_t> storage((offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(uint64_t) - 1) /
                                      sizeof(uint64_t) +
                                  1);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, wide.data(), bytes);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        Nt().SetInformationFile
            ? Nt().SetInformationFile(temporary.PortHandle().handle.get(), &io, info,
                                      static_cast<ULONG>(storage.size() * sizeof(uint64_t)), FileRenameInformation)
            : kProcedureNotFound;
    if (NT_SUCCESS(status)) return true;
    if (marked != 0) {
        UniqueFile old = OpenForAttributes(folder, wide);
        if (old) SetAttributes(old.get(), marked);
    }
    reason = StatusText(status);
    return false;
}

void TDestinationFolder::Remove(const std::string& tempName) noexcept {
    std::wstring wide;
    if (!WideName(tempName, wide)) return;
    UniqueFile file;
    OpenRelative(impl_->Folder(), wide, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                 FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_DELETE_ON_CLOSE, file);
}

}  // namespace platform
