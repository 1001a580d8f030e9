// Blocks decoded on a worker thread ahead of the writes: whatever the archive holds,
// the files, the events, the failures and where the archive stream ends must be those
// of decoding block by block on the calling thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
};

TRun Extract(const std::string& dir, const std::vector<uint8_t>& archive, TErrorAction action, bool ahead,
             const std::string& key) {
    WriteFileBytes(dir + "\\f.arc", archive);
    auto ex = TExtractorProbe::Make();
    ex->DecodeAheadAllowed = ahead;
    ex->SetFileName(dir + "\\f.arc");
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
    try {
        ex->ExtractAll();
    } catch (const std::exception& e) {
        run.Raised = e.what();
    }
    if (ex->FArchiveStream) run.Position = ex->FArchiveStream->Position();
    for (const char* name : {"big.txt", "noise.bin", "bad.txt", "last.txt"}) {
        try {
            run.Files.push_back(ReadFileBytes(dir + "\\t" + (ahead ? "1" : "0") + "\\" + name));
        } catch (const EFOpenError&) {
            run.Files.push_back(Bytes("(not written)"));
        }
    }
    return run;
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
            EXPECT_EQ(ahead.Log, byBlock.Log);
            EXPECT_EQ(ahead.Files, byBlock.Files);
            EXPECT_EQ(ahead.Raised, byBlock.Raised);
            EXPECT_EQ(ahead.Position, byBlock.Position);
            EXPECT_GT(byBlock.Log.size(), 1u);
        }
    }
}
