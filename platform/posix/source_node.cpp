/*
 * Answers what a Windows-style path leads to, and why it could not be read or written to, by
 * asking the file system about its native form. Each function converts the path first and treats
 * an empty result as a path without a place here. Failures come back as text in the result and are
 * not thrown. The text functions turn such paths into their native spelling for messages.
 */
#include "platform/source_node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/drive_map.h"
#include "platform/locale_text.h"

namespace platform {

TSourceNode InspectSource(const std::string& path) {
    TSourceNode node;
    const std::string native = ToNativePath(path);
    if (native.empty()) {
        node.Reason = "the path has no place on this system";
        return node;
    }
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) {
        node.Reason = std::strerror(errno);
        return node;
    }
    if (S_ISLNK(st.st_mode)) {
        node.IsLink = true;
        // A link may report size 0, as those in /proc do; 256 bytes are then set aside. readlink
        // adds no terminator, so n alone gives the length.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(native.c_str(), target.data(), target.size());
        if (n >= 0) {
            const std::string text(target.data(), static_cast<size_t>(n));
            if (!LocaleTextToAnsi(text, node.LinkTarget)) node.LinkTarget = ToAnsiText(text);
        }
        // This overwrites the link's own data in st with its target's. A dangling link leaves here
        // as Missing, with IsLink and LinkTarget already set.
        if (::stat(native.c_str(), &st) != 0) {
            node.Reason = std::strerror(errno);
            return node;
        }
    }
    node.Kind = S_ISDIR(st.st_mode) ? TNodeKind::Folder : S_ISREG(st.st_mode) ? TNodeKind::File : TNodeKind::Special;
    node.Executable = S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    node.Volume = static_cast<uint64_t>(st.st_dev);
    node.Index = static_cast<uint64_t>(st.st_ino);
    return node;
}

std::string ReadFailureReason(const std::string& path) {
    const std::string native = ToNativePath(path);
    if (native.empty()) return "the path has no place on this system";
    // Non-blocking: something put at the name since it was looked at (a FIFO) must
    // not hold this open either.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

std::string CreateFailureReason(const std::string& folder) {
    std::string native = ToNativePath(folder);
    if (native.empty()) return "the path has no place on this system";
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    // Making an entry needs both write and search permission on the folder, tested here for the
    // effective user.
    if (::faccessat(AT_FDCWD, native.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return std::strerror(errno);
    return {};
}

std::string ShownPath(const std::string& windowsPath) {
    const std::string native = ToNativePath(windowsPath);
    if (native.empty()) return windowsPath;
    std::string ansi;
    return LocaleTextToAnsi(native, ansi) ? ansi : ToAnsiText(native);
}

std::string ShownPathsIn(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // A letter within a word starts no path: the "c" in "abc:\x" is copied as text.
        const bool starts = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
        if (!(letter && starts && i + 2 < text.size() && text[i + 1] == ':' && text[i + 2] == '\\')) {
            out += c;
            ++i;
            continue;
        }
        // In "Z:\tmp\a: denied" the scan starts at 3 and stops at the colon at 8. strchr also
        // finds its terminator, so a NUL ends the path too.
        size_t end = i + 3;
        while (end < text.size() && std::strchr(":\"<>|?*\r\n", text[end]) == nullptr) ++end;
        const std::string shown = ShownPath(text.substr(i, end - i));
        // ShownPath returns an unmapped path unchanged, without a leading slash; the original text
        // is then kept.
        if (!shown.empty() && shown[0] == '/') {
            out += shown;
        } else {
            out.append(text, i, end - i);
        }
        i = end;
    }
    return out;
}

}  // namespace platform
