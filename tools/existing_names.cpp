#include "tools/existing_names.h"

#include "platform/drive_map.h"
#include "platform/files.h"

bool TExistingNames::WasMissing(const std::string& folder) {
    const std::string native = platform::ToNativePath(folder);
    if (native.empty()) return false;
    const auto [at, added] = missing_.try_emplace(native, false);
    if (added) at->second = platform::GetFileAttributes(folder) == kInvalidFileAttributes;
    return at->second;
}

bool TExistingNames::FileExists(const std::string& folder, const std::string& name) {
    if (!WasMissing(folder)) return platform::FileExists(folder + name);
    return accepted_.count(platform::ToNativePath(folder + name)) != 0;
}

void TExistingNames::Accepted(const std::string& folder, const std::string& name) {
    if (WasMissing(folder)) accepted_.insert(platform::ToNativePath(folder + name));
}
