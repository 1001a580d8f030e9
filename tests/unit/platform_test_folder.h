// A scratch folder for tests of the platform layer, made and removed through the
// layer itself so that the same test runs natively and under Wine.
#pragma once

#include <random>
#include <string>

#include "platform/files.h"
#include "platform/stream.h"
#include "platform/system.h"

namespace platform_test {

// Empties the folder depth first, since RemoveDirectory takes only an empty one. The inner block
// ends the search first, because an open search can keep the folder from being removed on Windows.
inline void RemoveTree(const std::string& folder) {
    {
        platform::FileSearch search(folder + "\\*", faAnyFile);
        platform::TSearchRec rec;
        while (search.Next(rec)) {
            // Following ".." would delete the parent folder's contents.
            if (rec.Name == "." || rec.Name == "..") continue;
            const std::string path = folder + "\\" + rec.Name;
            if (rec.Attr & faDirectory) {
                RemoveTree(path);
            } else {
                // Clears the read-only attribute, which would make the deletion fail on Windows.
                platform::SetFileAttributes(path, 0);
                platform::DeleteFile(path);
            }
        }
    }
    platform::RemoveDirectory(folder);
}

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        const std::string base = platform::GetTempPath();
        // A name already taken makes CreateDirectory fail, so an existing folder is not adopted.
        // After 100 failures the path stays empty.
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::string candidate = base + "varnel-plat-" + std::to_string(random() % 100000000u);
            if (platform::CreateDirectory(candidate)) path_ = candidate;
        }
    }
    ~TempFolder() {
        // With an empty path RemoveTree would start at the root of the drive.
        if (!path_.empty()) RemoveTree(path_);
    }
    // A copy would delete the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    TFileStream f(path, fmCreate);
    f.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    // Denies nothing to others, so a file that a test still holds open for writing can be read.
    TFileStream f(path, fmOpenRead | fmShareDenyNone);
    std::string bytes(static_cast<size_t>(f.Size()), '\0');
    f.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

}  // namespace platform_test
