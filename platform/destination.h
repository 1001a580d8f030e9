// Writing files below a target folder that somebody else may have prepared: nothing
// below the target is followed (no symbolic link, no junction), nothing but a regular
// file is ever opened at a destination name, and a file that replaces another is
// written aside under a temporary name and renamed into place only when it is complete.
//
// The target folder itself may be a link: the user chose it. Everything below it is
// reached from the folder handle of its parent, component by component, so a link put
// in place half-way through a run is refused too, not followed; files are made,
// looked at and renamed relative to the handle of their folder. On Windows each folder
// below the target is held so that it cannot be renamed away while it is in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/stream.h"

namespace platform {

// What stands at a name, seen without following it.
enum class TNodeKind : uint8_t {
    Missing,
    File,     // a regular file
    Folder,
    Link,     // a symbolic link (dangling or not) or a junction
    Special,  // a FIFO, socket or device
};

struct TNodeInfo {
    TNodeKind Kind = TNodeKind::Missing;
    int64_t Size = 0;
    // Last-write time of the node itself (a link's own), local time in the packed DOS
    // form; HasDate is false when it has none the form can hold.
    bool HasDate = false;
    uint32_t DosDateTime = 0;
    // Permission bits a replacement keeps (POSIX); 0 where the system keeps none.
    uint32_t Permissions = 0;
};

// The node at a path, its last component not followed. Missing when it cannot be
// queried.
TNodeInfo InspectNode(const std::string& path);

// Why a folder could not be reached.
enum class TWalkBlock : uint8_t {
    None,
    Link,       // Blocker is a link or junction below the target
    NotFolder,  // Blocker is a file (or a special file) where a folder should be
    Failed,     // Blocker could not be opened or created; Reason says why
};

struct TWalkFailure {
    TWalkBlock Block = TWalkBlock::None;
    std::string Blocker;  // Windows-style path of the component that stopped the walk
    std::string Reason;   // the system's text for TWalkBlock::Failed
};

class TDestinationFolder {
public:
    // Opens folder, which is root or lies below it; a folder that does not lie below
    // root is taken as its own root. Missing folders are created when create is set.
    // Gives nullptr and fills failure when a component is a link, no folder, or
    // cannot be made.
    static std::unique_ptr<TDestinationFolder> Open(const std::string& root, const std::string& folder, bool create,
                                                    TWalkFailure& failure);
    ~TDestinationFolder();
    TDestinationFolder(const TDestinationFolder&) = delete;
    TDestinationFolder& operator=(const TDestinationFolder&) = delete;

    // Windows-style, ending in a backslash.
    const std::string& Path() const { return path_; }

    TNodeInfo Inspect(const std::string& name) const;

    // A new file in this folder under a free temporary name, created exclusively and
    // readable by its owner only. The stream carries the name `name` (the file it
    // will become) for its error texts. Raises EFCreateError naming `name`.
    std::unique_ptr<TFileStream> CreateTemporary(const std::string& name, std::string& tempName);

    // A new file at `name` itself, for a name at which nothing stands: created
    // exclusively (never through anything put there since it was looked at), with the
    // permissions SetFinalAttributes would give it, so that a new file needs neither
    // a rename nor a change of mode. nullptr when the name is taken meanwhile, or
    // where the port writes every file aside; the caller then writes it aside.
    std::unique_ptr<TFileStream> CreateInPlace(const std::string& name, uint32_t attributes);
    // Removes a file made by CreateInPlace that was not completed, while the name
    // still leads to it (and to nothing put there in its place).
    void RemoveInPlace(const std::string& name, TFileStream& stream) noexcept;

    // The regular file `name` opened for reading without following a link; nullptr
    // when something else stands there.
    std::unique_ptr<TFileStream> OpenRegularForReading(const std::string& name);

    // Gives the finished temporary file its attributes (the Windows bits; on POSIX the
    // read-only bit, with the permissions of `replaced` when it was a file, else the
    // process default), through its open stream.
    bool SetFinalAttributes(TFileStream& stream, uint32_t attributes, const TNodeInfo& replaced);

    // Renames the temporary file, still open as `temporary`, to `name`, replacing a
    // file or link that stands there (never following it). False with the system's
    // text in reason.
    bool Replace(TFileStream& temporary, const std::string& tempName, const std::string& name, std::string& reason);
    void Remove(const std::string& tempName) noexcept;

    struct Impl;

private:
    TDestinationFolder(std::string path, std::unique_ptr<Impl> impl);
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
