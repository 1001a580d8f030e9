// Confines everything the fuzzed engine writes to one scratch folder: only drive C:
// exists, mapped to that folder, and the temporary folder lies inside it, so no
// stored name (drive letters included) can reach the rest of the file system.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/drive_map.h"

namespace fuzzbox {

namespace detail {
// Kept apart from Root's path object, which is gone by the time exit handlers run.
inline char made[] = "/tmp/varnel-fuzz.XXXXXX";
inline void RemoveAtExit() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(made, ec);
}
}  // namespace detail

// The scratch folder; made on first use and removed when the process exits normally
// (a crash leaves it for a look).
inline const std::filesystem::path& Root() {
    static const std::filesystem::path root = [] {
        if (!mkdtemp(detail::made)) std::abort();
        std::atexit(detail::RemoveAtExit);
        std::filesystem::path p(detail::made);
        std::filesystem::create_directories(p / "tmp");
        setenv("TMPDIR", (p / "tmp").c_str(), 1);
        for (char letter = 'A'; letter <= 'Z'; ++letter) platform::UnmapDrive(letter);
        platform::MapDrive('C', p.string());
        // Stored names that end up relative (a colon inside a name) count from here.
        if (chdir(p.c_str()) != 0) std::abort();
        return p;
    }();
    return root;
}

// Empties the scratch folder between inputs, keeping its temporary folder.
inline void Clean() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Root(), ec)) {
        if (entry.path().filename() == "tmp") {
            for (const auto& t : std::filesystem::directory_iterator(entry.path(), ec))
                std::filesystem::remove_all(t.path(), ec);
            continue;
        }
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(entry.path(), ec);
    }
}

// Once the engine is gone, nothing it made may stay in the temporary folder.
inline void CheckNoTemporaryFiles() {
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator(Root() / "tmp", ec)) {
        std::fprintf(stderr, "left behind in the temporary folder: %s\n", t.path().c_str());
        std::abort();
    }
}


}  // namespace fuzzbox
