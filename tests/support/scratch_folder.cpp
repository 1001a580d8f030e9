/*
 * Makes a uniquely named folder under the system's temporary folder, keeps its native and its
 * engine-style path, and deletes the tree when the object goes.
 */
#include "support/scratch_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/drive_map.h"

namespace fixtures {

TScratchFolder::TScratchFolder() {
    static std::atomic<unsigned> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (;;) {
        const auto dir = base / ("varnel-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code ec;
        // Returns false for a folder that already exists, so a name clash moves on to the next
        // counter value.
        if (std::filesystem::create_directory(dir, ec)) {
            native_ = dir.string();
            break;
        }
    }
    path_ = platform::FromNativePath(native_);
    // operator/ only joins strings, so the separator has to be there already.
    if (path_.empty() || path_.back() != '\\') path_ += '\\';
}

TScratchFolder::~TScratchFolder() {
    std::error_code ec;
    // Read-only marks that a test left would stop the removal on Windows.
    for (auto it = std::filesystem::recursive_directory_iterator(native_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    }
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(native_, ec);
}

}  // namespace fixtures
