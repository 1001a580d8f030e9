#include "archiver/archiver_root.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "archiver/text_format.h"
#include "platform/exceptions.h"
#include "platform/files.h"

std::string TArchiverRoot::MakeTempFileName() {
    const std::string folder = GetTempDirectory();
    const uint32_t tick = TickCount();
    for (uint32_t i = 1; i <= 1001; ++i) {
        // The tick wraps like the counter itself; the pattern prints 32 bits.
        std::string name = FormatText("%s~Archiv-%x.tmp", {folder, static_cast<uint32_t>(tick + i)});
        if (!platform::FileExists(name)) return name;
    }
    throw Exception(FMessages->CanNotBuildTempFileName);
}

void TArchiverRoot::CreateDirectoryPath(const std::string& path) {
    if (path.empty()) throw Exception(FMessages->CannotCreateDir);
    const std::string folder = RemoveTrailingBackslash(path);
    // A drive such as C: counts as existing.
    if (folder.size() < 3 || DirectoryExists(folder)) return;
    const std::string parent = ExtractFilePath(folder);
    if (parent != folder) CreateDirectoryPath(parent);
    // A folder that cannot be made shows when the first file is written into it.
    platform::CreateDirectory(folder);
}
