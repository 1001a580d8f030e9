// Small input trees for the writer's tests, made through the platform layer so that
// the same tests run natively and under Wine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/stream.h"
#include "support/archive_bytes.h"

namespace fixtures {

// 2020-01-02 12:00:00, which is the TDateTime 43832.5 exactly.
constexpr uint32_t kFixtureDosTime = (40u << 25) | (1u << 21) | (2u << 16) | (12u << 11);
constexpr double kFixtureDate = 43832.5;

inline void MakeFile(const std::string& path, const std::vector<uint8_t>& bytes, uint32_t dos = kFixtureDosTime) {
    WriteFileBytes(path, bytes);
    TFileStream f(path, fmOpenReadWrite);
    f.SetLastWriteDos(dos);
}

inline void MakeFile(const std::string& path, const std::string& text, uint32_t dos = kFixtureDosTime) {
    MakeFile(path, std::vector<uint8_t>(text.begin(), text.end()), dos);
}

inline void MakeFolder(const std::string& path) { platform::CreateDirectory(path); }

// Bytes that do not compress: a fixed pseudo-random sequence.
inline std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(count);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

// The names a folder holds, "." and ".." left out, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    platform::FileSearch search(folder + "*", faAnyFile);
    platform::TSearchRec rec;
    while (search.Next(rec))
        if (rec.Name != "." && rec.Name != "..") names.push_back(rec.Name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace fixtures
