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

inline const std::filesystem::path& Root() {
    static const std::filesystem::path root = [] {
        char pattern[] = "/tmp/varnel-fuzz.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        std::filesystem::path p(made);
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
