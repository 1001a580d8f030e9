#include "archiver/writer_files.h"

#include <cstdio>
#include <random>

#include "archiver/archive_writer.h"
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
    if (!platform::RenameFile(from, to))
        throw EArchiveWriter("Cannot write " + to + ": the finished archive could not take its name");
}
