#include "platform/destination.h"

#include <windows.h>

#include <cstdio>
#include <random>
#include <vector>

#include "platform/win32/file_handle.h"
#include "platform/win32/handle.h"

namespace platform {
namespace {

using win32::UniqueFile;

std::string WithBackslash(const std::string& path) {
    return path.empty() || path.back() == '\\' ? path : path + '\\';
}

std::string WithoutBackslash(const std::string& path) {
    return path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(), static_cast<int>(prefix.size()),
                          prefix.data(), static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

TNodeInfo InfoOf(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    TNodeInfo info;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        info.Kind = TNodeKind::Link;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        info.Kind = TNodeKind::Folder;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        info.Kind = TNodeKind::Special;
    else
        info.Kind = TNodeKind::File;
    info.Size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    FILETIME local;
    WORD date = 0, time = 0;
    if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToDosDateTime(&local, &date, &time)) {
        info.HasDate = true;
        info.DosDateTime = static_cast<uint32_t>(date) << 16 | time;
    }
    return info;
}

// The folder itself, opened without following it when it is a reparse point, and held
// without delete sharing: while it is held it cannot be renamed away and replaced by
// a junction.
UniqueFile HoldFolder(const std::string& path) {
    return UniqueFile(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

struct TDestinationFolder::Impl {
    std::vector<UniqueFile> held;
};

TNodeInfo InspectNode(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The attributes and times of a link are its own, not its target's.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
    return InfoOf(data);
}

std::unique_ptr<TDestinationFolder> TDestinationFolder::Open(const std::string& root, const std::string& folder,
                                                             bool create, TWalkFailure& failure) {
    failure = TWalkFailure{};
    std::string rootPath = WithBackslash(root);
    const std::string folderPath = WithBackslash(folder);
    std::string relative;
    if (!root.empty() && StartsWithNoCase(folderPath, rootPath))
        relative = folderPath.substr(rootPath.size());
    else
        rootPath = folderPath;

    // The target and what lies above it are the user's choice, links included.
    DWORD attr = GetFileAttributesA(rootPath.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES && create) {
        for (size_t i = 3; i <= rootPath.size(); ++i)
            if (i == rootPath.size() || rootPath[i] == '\\') CreateDirectoryA(rootPath.substr(0, i).c_str(), nullptr);
        attr = GetFileAttributesA(rootPath.c_str());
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
    std::string path = rootPath;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('\\', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        path += part;
        const std::string bare = WithoutBackslash(path);
        UniqueFile held = HoldFolder(bare);
        if (!held && create && GetLastError() == ERROR_FILE_NOT_FOUND) {
            if (!CreateDirectoryA(bare.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                failure = {TWalkBlock::Failed, path, win32::SystemErrorText(GetLastError())};
                return nullptr;
            }
            held = HoldFolder(bare);
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!held || !GetFileInformationByHandle(held.get(), &info)) {
            failure = {TWalkBlock::Failed, path, win32::SystemErrorText(GetLastError())};
            return nullptr;
        }
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            failure = {TWalkBlock::Link, path, {}};
            return nullptr;
        }
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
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
    if (name.empty()) return {};
    return InspectNode(path_ + name);
}

std::unique_ptr<TFileStream> TDestinationFolder::CreateTemporary(const std::string& name, std::string& tempName) {
    static std::random_device device;
    static std::mt19937 generator(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char text[32];
        std::snprintf(text, sizeof text, "~%08x.tmp", static_cast<unsigned>(generator()));
        // Nobody else may open it while it is written; CREATE_NEW takes no existing
        // name, a link included.
        UniqueFile file(CreateFileA((path_ + text).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
            break;
        }
        auto handle = std::make_unique<TFileStream::Impl>();
        handle->handle = std::move(file);
        tempName = text;
        return std::make_unique<TFileStream>(path_ + name, std::move(handle));
    }
    throw EFCreateError(path_ + name);
}

// Every file is written aside here: the folder's handles are held without delete
// sharing, and a file that fails must not be left under its name even for a moment.
std::unique_ptr<TFileStream> TDestinationFolder::CreateInPlace(const std::string&, uint32_t) { return nullptr; }

void TDestinationFolder::RemoveInPlace(const std::string&, TFileStream&) noexcept {}

std::unique_ptr<TFileStream> TDestinationFolder::OpenRegularForReading(const std::string& name) {
    if (name.empty()) return nullptr;
    UniqueFile file(CreateFileA((path_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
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

bool TDestinationFolder::Replace(const std::string& tempName, const std::string& name, std::string& reason) {
    const std::string target = path_ + name;
    // Windows replaces no read-only file; the mark is taken off a plain file only, and
    // put back when the replacement fails.
    const DWORD attr = GetFileAttributesA(target.c_str());
    const bool unmark = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) &&
                        !(attr & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    if (unmark) SetFileAttributesA(target.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
    // A link at the name is replaced itself; its target is not touched.
    if (MoveFileExA((path_ + tempName).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = GetLastError();
    if (unmark) SetFileAttributesA(target.c_str(), attr);
    reason = win32::SystemErrorText(error);
    return false;
}

void TDestinationFolder::Remove(const std::string& tempName) noexcept {
    DeleteFileA((path_ + tempName).c_str());
}

}  // namespace platform
