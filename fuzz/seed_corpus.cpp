// Writes the fuzzer's seed corpus with the project's own writer: small archives of
// every kind the reader knows (stored, compressed, enciphered, split, solid, empty
// files and folders), one file per seed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "platform/drive_map.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_corpus OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    const fs::path work = fs::temp_directory_path() / "varnel-seed-work";
    fs::remove_all(work);
    fs::create_directories(work / "payload" / "docs" / "img");
    fs::create_directories(work / "payload" / "empty");
    std::ofstream(work / "payload" / "readme.txt") << std::string(3000, 'a') << "varnel";
    std::ofstream(work / "payload" / "docs" / "img" / "a.bin") << std::string("\x01\x02\x03\x04 binary", 12);
    std::ofstream(work / "payload" / "zero.txt");
    platform::MapDrive('W', work.string());

    struct Seed {
        const char* name;
        TWriterOptions options;
    };
    std::vector<Seed> seeds;
    TWriterOptions o;
    o.BlockSize = 1024;
    seeds.push_back({"compressed", o});
    o.Level = 0;
    seeds.push_back({"stored", o});
    o.Level = 6;
    o.Key = "fuzzing-key-123";
    seeds.push_back({"encrypted", o});
    o.Key.clear();
    o.Comment = "seed comment";
    o.SegmentSize = 1500;
    seeds.push_back({"split", o});
    o.SegmentSize = 0;
    o.Solid = true;
    seeds.push_back({"solid", o});
    o.Key = "fuzzing-key-123";
    seeds.push_back({"solid-encrypted", o});

    int written = 0;
    for (const auto& seed : seeds) {
        const fs::path dir = work / seed.name;
        fs::create_directories(dir);
        try {
            const TWriterResult r = WriteArchive("W:\\" + std::string(seed.name) + "\\seed.arc", {"W:\\payload"}, seed.options);
            for (size_t i = 0; i < r.SegmentFiles.size(); ++i) {
                const fs::path src = platform::ToNativePath(r.SegmentFiles[i]);
                fs::copy_file(src, out / (std::string(seed.name) + "-" + std::to_string(i + 1)),
                              fs::copy_options::overwrite_existing);
                ++written;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "seed %s: %s\n", seed.name, e.what());
            return 1;
        }
    }
    fs::remove_all(work);
    std::printf("%d seeds in %s\n", written, out.c_str());
    return 0;
}
