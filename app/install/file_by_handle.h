// Files acted on through a handle that was opened without following a reparse
// point, so that what is checked is what is acted on: a name that is (or lies below)
// a link or a junction is never followed by a rollback, a clean-up or recovery.
#pragma once

#include <string>

#include "app/install/journal_records.h"

class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(void* handle) : handle_(handle) {}
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    TFileHandle(TFileHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    ~TFileHandle() { Close(); }
    void Close();
    bool Valid() const { return handle_ != nullptr; }
    void* Get() const { return handle_; }

private:
    void* handle_ = nullptr;
};

// Opens path itself (never what a link leads to) for access; an invalid handle when
// it cannot be opened, or when it is a reparse point, or a folder where a file is
// wanted or a file where a folder is.
TFileHandle OpenPlain(const std::string& path, unsigned long access, bool folder = false);

// The identity of an open file: volume, file index, size and last-write time.
bool IdentityOf(void* file, TFileIdentity& identity);
// The serial number of the volume an open file or folder lies on.
bool VolumeOf(void* file, uint32_t& volume);
// The identity of an open file known to lie on volume (a file in a folder whose
// volume was read before): the same as IdentityOf, without asking for the volume.
bool IdentityOn(void* file, uint32_t volume, TFileIdentity& identity);
// Opens path as a plain file and reads its identity.
bool IdentityOfPath(const std::string& path, TFileIdentity& identity);

// Deletes the open file (opened with DELETE and FILE_WRITE_ATTRIBUTES), a read-only
// mark cleared first.
bool DeleteByHandle(void* file);
// Renames the open file (opened with DELETE) to dest, a full path.
bool RenameByHandle(void* file, const std::string& dest, bool replace);

// Whether a level from folder down to path (both included) is a reparse point, or
// cannot be looked at; folder is where the looking starts (a level above it is not
// the run's to judge).
bool LinkOnTheWay(const std::string& folder, const std::string& path);
