// What a Windows directory entry is, from its attributes and its reparse tag. Windows
// puts a reparse point on far more than links: cloud-file placeholders (a synced
// Documents or Desktop folder), deduplicated, tiered, compressed (WOF) and
// app-execution files carry one too, and are plain files and folders to whoever opens
// them. Only a tag that stands for another name is a link: a symbolic link, a junction
// (mount point), and the rarer tags with the name-surrogate bit (a WSL symbolic link,
// a container's link), none of which is ever followed below the target. Kept apart from
// the Win32 port so that the decision is tested on every build.
#pragma once

#include <cstdint>

#include "platform/destination.h"

namespace platform {

inline constexpr uint32_t kAttributeDirectory = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
inline constexpr uint32_t kAttributeDevice = 0x40;         // FILE_ATTRIBUTE_DEVICE
inline constexpr uint32_t kAttributeReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT

inline constexpr uint32_t kReparseTagMountPoint = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT, a junction
inline constexpr uint32_t kReparseTagSymlink = 0xA000000C;     // IO_REPARSE_TAG_SYMLINK
inline constexpr uint32_t kReparseTagNameSurrogate = 0x20000000;

// tag is read only when the attributes carry a reparse point.
inline TNodeKind WindowsNodeKind(uint32_t attributes, uint32_t tag) {
    if (attributes & kAttributeReparsePoint) {
        if (tag == kReparseTagSymlink || tag == kReparseTagMountPoint || (tag & kReparseTagNameSurrogate))
            return TNodeKind::Link;
        // WSL's socket, FIFO, character and block device files.
        if (tag >= 0x80000023 && tag <= 0x80000026) return TNodeKind::Special;
    }
    if (attributes & kAttributeDirectory) return TNodeKind::Folder;
    if (attributes & kAttributeDevice) return TNodeKind::Special;
    return TNodeKind::File;
}

}  // namespace platform
