// Blocks decoded on a worker thread ahead of the writes: whatever the archive holds,
// the files, the events, the failures and where the archive stream ends must be those
// of decoding block by block on the calling thread.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"

#include "archiver/support/checksum.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;

namespace {

std::vector<uint8_t> Text(size_t size, int seed) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) text += "<p>line " + std::to_string((i * seed) % 97) + "</p>\r\n";
    return std::vector<uint8_t>(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

struct TRun {
    std::vector<std::string> Log;
    std::vector<std::vector<uint8_t>> Files;
    int64_t Position = -1;
    std::string Raised;
    int64_t BlocksReadOn = 0;
};

// Extracts into dir\t1 with the worker, into dir\t0 without, and reads back the files
// named. setup may add handlers of its own to the extractor before the run.
TRun Extract(const std::string& dir, const std::string& archiveName, TErrorAction action, bool ahead,
             const std::string& key, const std::vector<std::string>& names,
             const std::function<void(TExtractorProbe&, TRun&)>& setup = {}) {
    auto ex = TExtractorProbe::Make();
    ex->DecodeAheadAllowed = ahead;
    // However slow the worker, the blocks it reads are the ones taken.
    ex->FReadOnWaits = true;
    ex->SetFileName(archiveName);
    ex->SetExtractPath(dir + "\\t" + (ahead ? "1" : "0"));
    ex->SetRestoreAction(raOverwrite);
    ex->SetErrorAction(action);
    TRun run;
    ex->OnRequestCryptKey = [&](TComponent*, std::string& k) {
        run.Log.push_back("key");
        k = key;
    };
    ex->OnFileProgress = [&](TComponent*, int32_t percent) {
        run.Log.push_back("progress " + std::to_string(percent) + " " +
                          std::to_string(static_cast<double>(ex->ProcessedBytes())));
    };
    ex->OnFileExtracted = [&](TComponent*, const TFileEntry& e, const std::string&) {
        run.Log.push_back("extracted " + e.Name);
    };
    if (action == eaContinue)
        ex->OnError = [&](TComponent*, const std::exception& e, const TFileEntry& entry, TErrorAction&) {
            run.Log.push_back("error " + entry.Name + ": " + e.what());
        };
    if (setup) setup(*ex, run);
    try {
        ex->ExtractAll();
    } catch (const std::exception& e) {
        run.Raised = e.what();
    }
    if (ex->FArchiveStream) run.Position = ex->FArchiveStream->Position();
    run.BlocksReadOn = ex->FBlocksReadOn;
    for (const std::string& name : names) {
        try {
            run.Files.push_back(ReadFileBytes(dir + "\\t" + (ahead ? "1" : "0") + "\\" + name));
        } catch (const EFOpenError&) {
            run.Files.push_back(Bytes("(not written)"));
        }
    }
    return run;
}

TRun Extract(const std::string& dir, const std::vector<uint8_t>& archive, TErrorAction action, bool ahead,
             const std::string& key) {
    WriteFileBytes(dir + "\\f.arc", archive);
    return Extract(dir, dir + "\\f.arc", action, ahead, key, {"big.txt", "noise.bin", "bad.txt", "last.txt"});
}

// The files of folder (a native path) that this process holds open, by name.
std::vector<std::string> OpenFilesIn(const std::string& folder) {
    std::vector<std::string> names;
#ifdef __linux__
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const auto target = std::filesystem::read_symlink(fd.path(), error);
        if (!error && target.parent_path() == std::filesystem::path(folder + "/").lexically_normal().parent_path())
            names.push_back(target.filename().string());
    }
#else
    (void)folder;
#endif
    return names;
}

void ExpectSameRuns(const TRun& ahead, const TRun& byBlock) {
    EXPECT_EQ(ahead.Log, byBlock.Log);
    EXPECT_EQ(ahead.Files, byBlock.Files);
    EXPECT_EQ(ahead.Raised, byBlock.Raised);
    EXPECT_EQ(ahead.Position, byBlock.Position);
    EXPECT_GT(byBlock.Log.size(), 1u);
    EXPECT_EQ(byBlock.BlocksReadOn, 0);
}

}  // namespace

TEST(ExtractorDecodeAhead, SameFilesEventsAndFailuresAsBlockByBlock) {
    struct Case {
        const char* what;
        std::string key;       // the archive's
        std::string given;     // what the key request answers
        int damagedBlock;      // of bad.txt; -1 for none
        bool damageLength;     // a block length beyond the buffer instead of a wrong check value
    };
    const Case cases[] = {
        {"sound", "", "", -1, false},
        {"a check value wrong in the middle", "", "", 4, false},
        {"a block too long in the middle", "", "", 3, true},
        {"enciphered, sound", "the right key", "the right key", -1, false},
        {"enciphered, a check value wrong", "the right key", "the right key", 2, false},
        {"enciphered, the wrong key", "the right key", "a wrong key!", -1, false},
    };
    for (const auto& c : cases) {
        TBuildOptions options;
        options.BlockSize = 1024;
        options.Key = c.key;
        auto built = BuildArchive({{"big.txt", Text(40000, 3)},
                                   {"noise.bin", NoiseBytes(6000, 9)},
                                   {"bad.txt", Text(9000, 7)},
                                   {"last.txt", Text(3000, 5)}},
                                  options);
        if (c.damagedBlock >= 0) {
            const int64_t head = built.Entries[2].Blocks[static_cast<size_t>(c.damagedBlock)];
            if (c.damageLength)
                PutI32(built.Bytes, head, 999999);
            else
                PutI32(built.Bytes, head + 4, GetI32(built.Bytes, head + 4) ^ 0x100);
        }
        for (TErrorAction action : {eaContinue, eaAbort}) {
            SCOPED_TRACE(std::string(c.what) + (action == eaContinue ? ", going on" : ", stopping"));
            TScratchFolder dir;
            const TRun byBlock = Extract(dir.Path(), built.Bytes, action, false, c.given);
            const TRun ahead = Extract(dir.Path(), built.Bytes, action, true, c.given);
            ExpectSameRuns(ahead, byBlock);
        }
    }
}

// Most files of a product are one block long: the worker reads on through the records
// after the file being written and decodes the blocks of the files to come. Passing
// files over, a damaged block further on, and a hook assigned half way must each come
// out as block by block.
TEST(ExtractorDecodeAhead, ReadingOnAcrossEntriesIsAsBlockByBlock) {
    std::vector<TBuildEntry> entries;
    std::vector<std::string> names;
    // Every third file packs into a few bytes: such parts are left to the caller.
    for (int i = 0; i < 40; ++i) {
        const bool small = i % 3 == 0;
        const std::string name = "f" + std::to_string(i) + (small ? ".txt" : ".bin");
        entries.push_back({name, small ? Text(100 + 29 * i, i) : NoiseBytes(600 + 9 * i, static_cast<uint32_t>(i))});
        names.push_back(name);
    }
    entries[20].Data = Text(5000, 4);  // a file of several blocks among them
    entries.push_back({"docs", {}, true});
    entries.push_back({"docs\\last.txt", Text(900, 8)});
    names.push_back("docs\\last.txt");

    struct Case {
        const char* what;
        int damagedEntry;  // a wrong check value in its first block; -1 for none
        int readOn;        // blocks that at least come decoded from the worker
        std::function<void(TExtractorProbe&, TRun&)> setup;
    };
    const Case cases[] = {
        {"sound", -1, 25, {}},
        {"every third file passed over", -1, 12,
         [](TExtractorProbe& ex, TRun& run) {
             ex.OnExtractFile = [&run](TComponent*, const TFileEntry& e, std::string&, bool& accept) {
                 accept = e.Name.size() % 3 != 0;
                 run.Log.push_back("asked " + e.Name);
             };
         }},
        {"a check value wrong further on", 31, 20, {}},
        // Only the first files' blocks: from then on every block goes through the hook.
        {"the inflating hook assigned after the fifth file", -1, 2,
         [](TExtractorProbe& ex, TRun& run) {
             ex.OnFileExtracted = [&ex, &run](TComponent*, const TFileEntry& e, const std::string&) {
                 run.Log.push_back("extracted " + e.Name);
                 if (e.Name != "f4.bin") return;
                 ex.OnUncompressBlock = [&run](TComponent*, uint8_t* out, int32_t& outSize, const uint8_t* in,
                                               int32_t inSize) {
                     run.Log.push_back("hook " + std::to_string(inSize));
                     uLongf produced = static_cast<uLongf>(outSize);
                     if (uncompress(out, &produced, in, static_cast<uLong>(inSize)) != Z_OK) return false;
                     outSize = static_cast<int32_t>(produced);
                     return true;
                 };
             };
         }},
    };
    for (const auto& c : cases) {
        auto built = BuildArchive(entries);
        if (c.damagedEntry >= 0) {
            const int64_t head = built.Entries[static_cast<size_t>(c.damagedEntry)].Blocks[0];
            PutI32(built.Bytes, head + 4, GetI32(built.Bytes, head + 4) ^ 0x100);
        }
        for (TErrorAction action : {eaContinue, eaAbort}) {
            SCOPED_TRACE(std::string(c.what) + (action == eaContinue ? ", going on" : ", stopping"));
            TScratchFolder dir;
            WriteFileBytes(dir / "f.arc", built.Bytes);
            const TRun byBlock = Extract(dir.Path(), dir / "f.arc", action, false, "", names, c.setup);
            const TRun ahead = Extract(dir.Path(), dir / "f.arc", action, true, "", names, c.setup);
            ExpectSameRuns(ahead, byBlock);
            // The worker did read on: blocks of later files came decoded from it.
            EXPECT_GE(ahead.BlocksReadOn, c.readOn);
            // As it runs for real: the caller decodes what the worker has not reached.
            const TRun unwaited = Extract(dir.Path(), dir / "f.arc", action, true, "", names,
                                          [&c](TExtractorProbe& ex, TRun& run) {
                                              ex.FReadOnWaits = false;
                                              if (c.setup) c.setup(ex, run);
                                          });
            ExpectSameRuns(unwaited, byBlock);
        }
    }
}

// The worker reads one segment file at a time and stops at the end of its data; a
// solid archive is read on in the temporary file that stands in for it.
TEST(ExtractorDecodeAhead, ReadingOnFollowsSegmentsAndSolidArchives) {
    struct Case {
        const char* what;
        int64_t segmentSize;
        bool solid;
    };
    const Case cases[] = {{"split into segments", 3000, false}, {"solid", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScratchFolder dir;
        std::vector<std::string> names;
        MakeFolder(dir / "src");
        for (int i = 0; i < 30; ++i) {
            names.push_back("f" + std::to_string(i) + ".txt");
            MakeFile(dir / ("src\\" + names.back()), NoiseBytes(500 + 37 * i, static_cast<uint32_t>(i)));
        }
        MakeFile(dir / "src\\g.bin", NoiseBytes(7000, 5));
        names.push_back("g.bin");
        TWriterOptions options;
        options.BlockSize = 1024;
        options.SegmentSize = c.segmentSize;
        options.Solid = c.solid;
        const auto written = WriteArchive(dir / "setup.arc", {dir / "src"}, options);
        if (c.segmentSize > 0) {
            EXPECT_GT(written.SegmentFiles.size(), 2u);
        }
        // When the next segment opens, the worker holds no earlier one open (its disk
        // may be taken out next).
        const auto setup = [&dir](TExtractorProbe& ex, TRun& run) {
            ex.OnSegmentChanged = [&dir, &run](TComponent*) {
                for (const std::string& name : OpenFilesIn(dir.NativePath()))
                    if (name.rfind("setup", 0) == 0) run.Log.push_back("open " + name);
            };
        };
        const TRun byBlock = Extract(dir.Path(), dir / "setup.arc", eaAbort, false, "", names, setup);
        const TRun ahead = Extract(dir.Path(), dir / "setup.arc", eaAbort, true, "", names, setup);
        ExpectSameRuns(ahead, byBlock);
        EXPECT_EQ(ahead.Raised, "");
        EXPECT_EQ(ahead.Files[0], NoiseBytes(500, 0));
        EXPECT_GT(ahead.BlocksReadOn, 20);
    }
}
