// The files and folders an archive will hold, gathered and checked before anything
// is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archiver/support/encoding.h"  // TDateTime

struct TWriterItem {
    std::string SourcePath;  // Windows-style path of the file or folder
    std::string StoredName;  // relative, '\'-separated; a folder's ends in '\'
    bool Folder = false;
    int32_t Size = 0;
    TDateTime Date = 0;
    int32_t Attributes = 0;
};

// Walks the inputs: a folder contributes its contents relative to itself (files, and
// folders that hold nothing), a file itself under its name. Paths for which skip
// answers true are left out. Raises EArchiveWriter for an input that does not exist
// or cannot be read, a file of 2 GiB or more, a name Windows cannot store, and two
// inputs stored under the same name.
std::vector<TWriterItem> CollectInputs(const std::vector<std::string>& inputs,
                                       const std::function<bool(const std::string&)>& skip);

// ASCII-case-insensitive equality of two paths, as Windows compares names.
bool SamePath(const std::string& a, const std::string& b);
