#include "archiver/writer_files.h"

#include <cstdio>
#include <random>

#include "archiver/archive_writer.h"
#include "platform/drive_map.h"
#include "platform/files.h"

namespace {

std::string RandomHex() {
    static std::random_device device;
    static std::mt19937 generator(device());
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(generator()));
    return text;
}

}  // namespace

TWriterTempFile::TWriterTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + prefix + RandomHex() + suffix;
        try {
            stream_ = std::make_unique<TFileStream>(name, fmCreateNew);
            name_ = name;
            return;
        } catch (const EFCreateError&) {
            // Taken, or the folder refuses; a few more names tell the two apart.
        }
    }
    throw EArchiveWriter("Cannot create a temporary file in " + (folder.empty() ? std::string(".") : folder));
}

TWriterTempFile::~TWriterTempFile() {
    stream_.reset();
    if (!keep_ && !name_.empty()) platform::DeleteFile(name_);
}

void ReplaceWriterFile(const std::string& from, const std::string& to) {
    // TEMPORARY: the platform layer has no rename yet; std::rename on the native names
    // is the standard library's, which on Windows refuses an existing target.
    const std::string nativeFrom = platform::ToNativePath(from);
    const std::string nativeTo = platform::ToNativePath(to);
    if (std::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0) return;
    if (platform::FileExists(to) && platform::DeleteFile(to) && std::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0)
        return;
    throw EArchiveWriter("Cannot write " + to + ": the finished archive could not take its name");
}
