// A fresh folder for one test, removed with everything in it at the end. Path() is
// the Windows-style path the engine works with, ending in a backslash.
#pragma once

#include <string>

namespace fixtures {

class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }
    const std::string& NativePath() const { return native_; }

private:
    std::string native_;
    std::string path_;
};

}  // namespace fixtures
