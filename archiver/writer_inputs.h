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
    bool Executable = false;  // the source could be run; the archive cannot say so
};

// Walks the inputs: a folder contributes its contents relative to itself (files, and
// folders that hold nothing), a file itself under its name; links are followed.
// Paths for which skip answers true are left out, and so are those whose name, or
// whose stored name, matches one of the exclude patterns (see MatchesExclude).
// Every input that cannot be stored is named with its reason - one that does not
// exist or cannot be read, a link that leads nowhere or back into a folder that holds
// it, a FIFO, socket or device (never opened), a file of 2 GiB or more, a name
// Windows cannot store, two inputs stored under the same name - and then
// EUnstorableInputs is raised with all of them.
std::vector<TWriterItem> CollectInputs(const std::vector<std::string>& inputs,
                                       const std::function<bool(const std::string&)>& skip,
                                       const std::vector<std::string>& exclude = {});

// Whether an exclude pattern matches an input: a pattern without '\' or '/' matches
// the last name of its path, one with them the stored name (relative to the folder
// given as input, '/' and '\' alike). '*' matches any characters within one name, '?'
// one character.
bool MatchesExclude(const std::string& pattern, const std::string& storedName);

// ASCII-case-insensitive equality of two paths, as Windows compares names.
bool SamePath(const std::string& a, const std::string& b);
