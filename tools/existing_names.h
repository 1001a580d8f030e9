// Whether a file already stands where extraction is about to put one, for the
// question that without a terminal is answered by passing the file over. A folder
// that was missing when the run first looked at it holds only what the run put there
// since, so names in it are answered from what the run accepted, without asking the
// file system for every file. The engine looks at every name again before it writes,
// never following a link: this only decides what the tool reports as passed over.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

class TExistingNames {
public:
    // Looks at folder now, before the run makes it.
    void LookAt(const std::string& folder) { WasMissing(folder); }
    // Whether a file (not a folder) stands at folder\name; folder ends in a backslash.
    bool FileExists(const std::string& folder, const std::string& name);
    // folder\name is to be extracted: from now on it counts as standing there.
    void Accepted(const std::string& folder, const std::string& name);

private:
    // Whether nothing stood at the folder when the run first looked.
    bool WasMissing(const std::string& folder);

    std::unordered_map<std::string, bool> missing_;  // native folder -> missing when first looked at
    std::unordered_set<std::string> accepted_;       // native paths accepted in such folders
};
