/*
 * Folder asks the file system about a folder at first sight and keeps the answer; FileExists and
 * Accepted work on that record.
 */
#include "tools/existing_names.h"

#include "platform/drive_map.h"
#include "platform/files.h"

TExistingNames::TFolder& TExistingNames::Folder(const std::string& folder) {
    if (last_ != nullptr && folder == lastName_) return *last_;
    const auto [at, added] = folders_.try_emplace(platform::ToNativePath(folder));
    // A folder with no native path is never taken as missing: its files are asked about.
    if (added && !at->first.empty()) at->second.Missing = platform::GetFileAttributes(folder) == kInvalidFileAttributes;
    lastName_ = folder;
    // The pointer outlives later insertions, since unordered_map never moves its elements when it
    // grows. Consecutive files of one folder thus skip the path conversion and lookup.
    last_ = &at->second;
    return at->second;
}

bool TExistingNames::FileExists(const std::string& folder, const std::string& name) {
    const TFolder& known = Folder(folder);
    if (!known.Missing) return platform::FileExists(folder + name);
    return known.Accepted.count(name) != 0;
}

void TExistingNames::Accepted(const std::string& folder, const std::string& name) {
    TFolder& known = Folder(folder);
    if (known.Missing) known.Accepted.insert(name);
}
