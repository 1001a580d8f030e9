// Files the writer makes under names of its own: created exclusively so that nothing
// that is already there - a file, or a link planted in a shared temporary folder - is
// written through, and removed again unless they take their final names, also when
// the program is interrupted (see platform/exit_cleanup.h).
#pragma once

#include <memory>
#include <string>

#include "platform/exit_cleanup.h"
#include "platform/stream.h"

class TWriterTempFile {
public:
    // A new file in folder (ending in '\' or empty for the current folder) named
    // prefix + random hex digits + suffix; raises EArchiveWriter when no fresh name
    // can be created.
    TWriterTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix);
    // Removes the file unless it was moved to its final name.
    ~TWriterTempFile();
    TWriterTempFile(const TWriterTempFile&) = delete;
    TWriterTempFile& operator=(const TWriterTempFile&) = delete;

    const std::string& Name() const { return name_; }
    // The stream the file was created with; null after Close.
    TFileStream* Stream() { return stream_.get(); }
    void Close() { stream_.reset(); }
    // Puts the file in the place of finalName, replacing a file of that name; raises
    // EArchiveWriter when the system refuses. From then on an interruption leaves it.
    void MoveTo(const std::string& finalName);

private:
    std::string name_;
    std::unique_ptr<TFileStream> stream_;
    std::unique_ptr<platform::TRemoveAtAbnormalExit> cleanup_;
};
