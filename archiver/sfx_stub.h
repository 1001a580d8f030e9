// A self-extracting stub: a Windows executable that reserves, in its version
// resource, fixed-width decimal strings "SFXCodeSize" and "TagInfoSize". A reader
// finds the archive behind the stub at SFXCodeSize + TagInfoSize, so the writer fills
// them in as it copies the stub in front of the archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"

class TSfxStub {
public:
    // Reads the stub and finds its reserved strings; raises EArchiveWriter for a file
    // that cannot be read, is no executable, or lacks the reserved strings.
    explicit TSfxStub(const std::string& fileName);

    int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
    // The stub with SFXCodeSize = its size and TagInfoSize = 0 filled in.
    void Write(TStream& out) const;

private:
    struct Field {
        size_t Offset;  // of the first digit
        size_t Width;   // digits reserved
    };
    std::vector<Field> Find(const std::string& name) const;
    static void Fill(std::vector<uint8_t>& bytes, const Field& field, int64_t value, const char* name);

    std::string fileName_;
    std::vector<uint8_t> bytes_;  // already filled in
    std::vector<Field> codeSize_;
    std::vector<Field> tagInfoSize_;
};
