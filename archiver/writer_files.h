// Files the writer makes under names of its own: created exclusively so that nothing
// that is already there - a file, or a link planted in a shared temporary folder - is
// written through, and removed again unless the writer keeps them.
#pragma once

#include <memory>
#include <string>

#include "platform/stream.h"

class TWriterTempFile {
public:
    // A new file in folder (ending in '\' or empty for the current folder) named
    // prefix + random hex digits + suffix; raises EArchiveWriter when no fresh name
    // can be created.
    TWriterTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix);
    // Removes the file unless Keep was called.
    ~TWriterTempFile();
    TWriterTempFile(const TWriterTempFile&) = delete;
    TWriterTempFile& operator=(const TWriterTempFile&) = delete;

    const std::string& Name() const { return name_; }
    // The stream the file was created with; null after Close.
    TFileStream* Stream() { return stream_.get(); }
    void Close() { stream_.reset(); }
    // The file stays when this object goes.
    void Keep() { keep_ = true; }

private:
    std::string name_;
    std::unique_ptr<TFileStream> stream_;
    bool keep_ = false;
};

// Puts the file from in the place of to, replacing a file of that name; raises
// EArchiveWriter when the system refuses.
void ReplaceWriterFile(const std::string& from, const std::string& to);
