// Writes the fuzzers' seed corpora with the project's own writer, one folder per
// target: small archives of every kind the reader knows (stored, compressed,
// enciphered, split, solid, empty files and folders).
//   archive, records, blocks: each segment file of each archive on its own
//   segments: the segment files of each split archive joined by the separator
//   solid: a byte choosing how the outer archive is written, then an inner archive
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "harness.h"
#include "platform/drive_map.h"

namespace fs = std::filesystem;

namespace {

std::vector<char> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& file, const std::vector<char>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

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
    {
        // Bytes that do not shrink, so that the split seeds need several segments.
        std::string noise(2500, '\0');
        uint32_t state = 12345;
        for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
        std::ofstream(work / "payload" / "docs" / "noise.bin", std::ios::binary) << noise;
    }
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
    o.Key = fuzzharness::kKey;
    seeds.push_back({"encrypted", o});
    o.Key.clear();
    o.Comment = "seed comment";
    o.SegmentSize = 1500;
    seeds.push_back({"split", o});
    o.Key = fuzzharness::kKey;
    seeds.push_back({"split-encrypted", o});
    o.Key.clear();
    o.SegmentSize = 0;
    o.Solid = true;
    seeds.push_back({"solid", o});
    o.Key = fuzzharness::kKey;
    seeds.push_back({"solid-encrypted", o});
    o.SegmentSize = 1400;
    seeds.push_back({"solid-split", o});

    int written = 0;
    for (const auto& seed : seeds) {
        const fs::path dir = work / seed.name;
        fs::create_directories(dir);
        std::vector<std::vector<char>> segments;
        try {
            const TWriterResult r =
                WriteArchive("W:\\" + std::string(seed.name) + "\\seed.arc", {"W:\\payload"}, seed.options);
            for (const auto& name : r.SegmentFiles) segments.push_back(Bytes(platform::ToNativePath(name)));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "seed %s: %s\n", seed.name, e.what());
            return 1;
        }
        for (size_t i = 0; i < segments.size(); ++i) {
            const std::string file = std::string(seed.name) + "-" + std::to_string(i + 1);
            for (const char* target : {"archive", "records", "blocks"}) Put(out / target / file, segments[i]);
            written += 3;
        }
        if (segments.size() > 1) {
            std::vector<char> joined;
            for (size_t i = 0; i < segments.size(); ++i) {
                if (i > 0) joined.insert(joined.end(), fuzzharness::kSegmentSeparator.begin(),
                                         fuzzharness::kSegmentSeparator.end());
                joined.insert(joined.end(), segments[i].begin(), segments[i].end());
            }
            Put(out / "segments" / seed.name, joined);
            ++written;
        }
        // An archive of one plain file can be the inside of a solid one, written
        // every way the solid target knows.
        if (segments.size() == 1 && !seed.options.Solid) {
            for (const char how : {0, 1, 2, 3, 5, 7}) {
                std::vector<char> input(1, how);
                input.insert(input.end(), segments[0].begin(), segments[0].end());
                Put(out / "solid" / (std::string(seed.name) + "-" + std::to_string(how)), input);
                ++written;
            }
        }
    }
    fs::remove_all(work);
    std::printf("%d seeds in %s\n", written, out.c_str());
    return 0;
}
