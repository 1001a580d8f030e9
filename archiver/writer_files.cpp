/*
 * Gives a new archive a temporary name until it is complete. The constructor creates the file and
 * registers its removal, the caller writes through the stream, and MoveTo renames the result.
 * Without a successful MoveTo, the destructor deletes the file.
 */
#include "archiver/writer_files.h"

#include <cstdio>
#include <random>

#include "archiver/archive_writer.h"
#include "platform/exit_cleanup.h"
#include "platform/files.h"
#include "platform/source_node.h"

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
            // The hold lasts until cleanup_ is set, so creating the file and registering its
            // removal happen under one hold.
            const platform::TExitCleanupHold hold;
            stream_ = std::make_unique<TFileStream>(name, fmCreateNew);
            name_ = name;
            cleanup_ = std::make_unique<platform::TRemoveAtAbnormalExit>(name);
            return;
        } catch (const EFCreateError&) {
            // Taken, or the folder refuses; a few more names tell the two apart.
        }
    }
    const std::string reason = platform::CreateFailureReason(folder.empty() ? std::string(".") : folder);
    throw EArchiveWriter("Cannot create a temporary file in " +
                         (folder.empty() ? std::string(".") : platform::ShownPath(folder)) +
                         (reason.empty() ? std::string() : ": " + reason));
}

TWriterTempFile::~TWriterTempFile() {
    // Closed first, since Windows does not normally delete a file that is still open.
    stream_.reset();
    const platform::TExitCleanupHold hold;
    if (!name_.empty()) platform::DeleteFile(name_);
    cleanup_.reset();
}

void TWriterTempFile::MoveTo(const std::string& finalName) {
    stream_.reset();
    const platform::TExitCleanupHold hold;
    if (!platform::RenameFile(name_, finalName))
        throw EArchiveWriter("Cannot write " + platform::ShownPath(finalName) +
                             ": the finished archive could not take its name");
    // An empty name tells the destructor to delete nothing. It is cleared only after the rename,
    // so a refused move still gets the temporary file removed.
    name_.clear();
    cleanup_.reset();
}
