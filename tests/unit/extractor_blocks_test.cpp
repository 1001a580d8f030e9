// Block decoding failures under each error action, the damaged records and blocks the
// reader refuses by name, and damage at random places.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "archiver/support/checksum.h"
#include "platform/files.h"
#include "support/archive_bytes.h"
#include "support/extractor_fixture.h"
#include "support/scratch_folder.h"
#include "support/writer_fixture.h"

using namespace fixtures;
using platform::DialogKind;

namespace {

// The phrase is 44 characters long and repeats, so every block of it compresses well. The damage
// to a zlib stream in MakeFault depends on that.
std::vector<uint8_t> Text(size_t size) {
    const std::string phrase = "All work and no play makes Jack a dull boy. ";
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(phrase[i % phrase.size()]);
    return bytes;
}

enum class Fault { BadCRC, BadKey, Uncompress };

struct TFaultCase {
    Fault Kind;
    std::vector<uint8_t> Archive;
    std::string Key;  // what the extraction is given
    // The files expected to fail, in archive order. The tests take the first one as the place
    // where an aborted run stops.
    std::vector<std::string> Failing;
    std::string Text;
};

const std::vector<uint8_t> kA = Text(500);
// With blocks of 1024 bytes this makes three: 1024, 1024 and 952.
const std::vector<uint8_t> kB = Text(3000);
const std::vector<uint8_t> kC = Text(700);

// Three files; the middle one, in three blocks, is the one damaged (for a wrong key,
// every one fails).
TFaultCase MakeFault(Fault kind) {
    TBuildOptions options;
    options.BlockSize = 1024;
    TFaultCase c{kind, {}, "", {"b.bin"}, ""};
    if (kind == Fault::BadCRC) {
        // Stored without compression, so the changed bit can only be found by the check value and
        // does not upset the inflating first.
        options.Level = 0;
        auto built = BuildArchive({{"a.txt", kA}, {"b.bin", kB}, {"c.txt", kC}}, options);
        // A block starts with four bytes of length and four of check value, so this changes the
        // sixth data byte of the second block. The first block is still good, so the failure comes
        // when part of the file has already been extracted.
        built.Bytes[static_cast<size_t>(built.Entries[1].Blocks[1] + 8 + 5)] ^= 0x40;
        c.Archive = built.Bytes;
        c.Text = "Bad CRC: data stored in the archive is corrupted";
    } else if (kind == Fault::BadKey) {
        options.Key = "the-right-key";
        c.Archive = BuildArchive({{"a.txt", kA}, {"b.bin", kB}, {"c.txt", kC}}, options).Bytes;
        c.Key = "the-wrong-key";
        // Each file is deciphered by itself, so with eaContinue the wrong key is found three
        // times.
        c.Failing = {"a.txt", "b.bin", "c.txt"};
        c.Text = "The file could not be decrypted. You entered a bad key";
    } else {
        auto built = BuildArchive({{"a.txt", kA}, {"b.bin", kB}, {"c.txt", kC}}, options);
        // Garbage in place of the zlib stream, with a check value that fits it.
        const int64_t head = built.Entries[1].Blocks[1];
        // The sign tells how a block is kept: positive for compressed data, negative for stored
        // bytes. The fill below needs the positive length.
        const int32_t length = GetI32(built.Bytes, head);
        EXPECT_GT(length, 0) << "the block is compressed";
        uint8_t* data = built.Bytes.data() + head + 8;
        // 0xFF cannot begin a zlib stream: its low four bits name the method, 15 here, where
        // deflate is 8.
        std::fill(data, data + length, uint8_t{0xFF});
        // The check value is the complement of a running checksum started at 0xFFFFFFFF. Computing
        // it anew gets the block past the check, so that inflating is the step that fails.
        PutI32(built.Bytes, head + 4, static_cast<int32_t>(~BlockChecksum(0xFFFFFFFFu, data, length)));
        c.Archive = built.Bytes;
        c.Text = "Could not uncompress Block";
    }
    return c;
}

// typeid on the reference gives the class actually thrown, so a derived or more general class
// fails here although a catch would accept it.
void ExpectFaultClass(Fault kind, const std::exception& e) {
    switch (kind) {
        case Fault::BadCRC: EXPECT_EQ(typeid(e), typeid(EArchiverBadCRC)); break;
        case Fault::BadKey: EXPECT_EQ(typeid(e), typeid(EArchiverBadKey)); break;
        case Fault::Uncompress: EXPECT_EQ(typeid(e), typeid(EArchiverUncompress)); break;
    }
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class ExtractorBlockFaults : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        c = MakeFault(GetParam());
        WriteFileBytes(dir / "f.arc", c.Archive);
        ex = TExtractorProbe::Make();
        ex->SetFileName(dir / "f.arc");
        ex->SetExtractPath(dir / "t");
        ex->SetRestoreAction(raOverwrite);
        const std::string key = c.Key;
        ex->OnRequestCryptKey = [key](TComponent*, std::string& k) { k = key; };
    }

    // Asks a second extractor for the total, so the expected number does not come from the one
    // being tested.
    double Total() {
        auto probe = TExtractorProbe::Make();
        probe->SetFileName(dir / "f.arc");
        probe->Open();
        return static_cast<double>(probe->ArchiveTotal());
    }

    // The files of an extraction that went on after each failure.
    void ExpectPassedOver() {
        const std::string t = dir / "t\\";
        for (const auto& [name, bytes] : {std::pair{"a.txt", kA}, std::pair{"b.bin", kB}, std::pair{"c.txt", kC}}) {
            // A file that failed part way is not left under its name.
            if (Contains(c.Failing, name))
                EXPECT_FALSE(platform::FileExists(t + name)) << name;
            else
                EXPECT_EQ(ReadFileBytes(t + name), bytes) << name;
        }
        // The bytes of a file passed over count as processed, so progress still reaches the total,
        // and below the file also counts as done.
        EXPECT_EQ(static_cast<double>(ex->ProcessedBytes()), Total());
        EXPECT_EQ(ex->FilesDone(), 3);
    }

    // Declared before ex, so the extractor is destroyed first and the folder after it.
    TScratchFolder dir;
    TFaultCase c;
    std::unique_ptr<TExtractorProbe> ex;
};

}  // namespace

TEST_P(ExtractorBlockFaults, ContinuePassesTheFileOverAndLeavesNoPartOfIt) {
    ex->SetErrorAction(eaContinue);
    TDialogRecorder dialogs;
    ex->ExtractAll();
    // eaContinue decides without asking, so no dialog of any kind may appear.
    EXPECT_TRUE(dialogs.Seen().empty());
    ExpectPassedOver();
}

TEST_P(ExtractorBlockFaults, AbortLetsTheFailureThroughUnchanged) {
    ex->SetErrorAction(eaAbort);
    // Not EXPECT_THROW, because the exact class and the text are both checked on the caught
    // exception.
    try {
        ex->ExtractAll();
        FAIL() << "no exception";
    } catch (const EArchiver& e) {
        ExpectFaultClass(c.Kind, e);
        EXPECT_EQ(e.what(), c.Text);
    }
    const std::string first = c.Failing.front();
    EXPECT_FALSE(platform::FileExists(dir / ("t\\" + first)));
    EXPECT_FALSE(platform::FileExists(dir / "t\\c.txt"));
    // For a wrong key the first file already fails and nothing is left. Otherwise a.txt was
    // complete before b.bin failed, so exactly one file is there.
    EXPECT_EQ(ListTree(dir / "t\\").size(), Contains(c.Failing, "a.txt") ? 0u : 1u) << "no temporary file stays";
    // The level must be back at zero although an exception ended the operation.
    EXPECT_EQ(ex->OperationLevel(), 0);
}

TEST_P(ExtractorBlockFaults, AskShowsTheFailureAndYesGoesOn) {
    ex->SetErrorAction(eaAsk);
    TDialogRecorder dialogs;
    dialogs.Fallback = {platform::idYes, ""};
    ex->ExtractAll();
    // Yes covers one failure only: the wrong key asks three times, the other two faults once.
    ASSERT_EQ(dialogs.Count(DialogKind::Continue), static_cast<int>(c.Failing.size()));
    EXPECT_EQ(dialogs.Seen()[0].Text, c.Text);
    EXPECT_EQ(dialogs.Seen()[0].Name, c.Failing.front());
    ExpectPassedOver();
}

TEST_P(ExtractorBlockFaults, AskAnsweredNoStopsSilently) {
    ex->SetErrorAction(eaAsk);
    TDialogRecorder dialogs;
    dialogs.Answer(platform::idCancel);  // the continue question's No
    // The user has already seen the failure, so EAbort replaces the original exception. eaAbort
    // without a question lets the original through.
    EXPECT_THROW(ex->ExtractAll(), EAbort);
    EXPECT_EQ(dialogs.Count(DialogKind::Continue), 1);
    EXPECT_FALSE(platform::FileExists(dir / "t\\c.txt"));
}

TEST_P(ExtractorBlockFaults, AnErrorHandlerThatStopsEndsSilentlyAndSeesTheEntry) {
    ex->SetErrorAction(eaContinue);
    std::string seen;
    // The action comes in as configured, here eaContinue, and the handler's change decides.
    // Stopping this way ends in EAbort and not in the fault's own class.
    ex->OnError = [&](TComponent*, const std::exception& e, const TFileEntry& entry, TErrorAction& action) {
        EXPECT_EQ(action, eaContinue);
        ExpectFaultClass(c.Kind, e);
        seen = entry.Name;
        action = eaAbort;
    };
    EXPECT_THROW(ex->ExtractAll(), EAbort);
    EXPECT_EQ(seen, c.Failing.front());
}

INSTANTIATE_TEST_SUITE_P(Faults, ExtractorBlockFaults, ::testing::Values(Fault::BadCRC, Fault::BadKey, Fault::Uncompress),
                         [](const auto& info) {
                             // The names become part of the test names, where only letters, digits
                             // and underscores are allowed.
                             return info.param == Fault::BadCRC ? "BadCRC"
                                    : info.param == Fault::BadKey ? "BadKey"
                                                                  : "Uncompress";
                         });

// ---- Damaged records and blocks: bytes in, the refusal out.

namespace {

// "docs\a.txt" (two stored blocks of a 65536-byte archive) then "b.txt".
struct TDamageBase {
    TBuiltArchive Built;
    TDamageBase() {
        TBuildOptions options;
        // 70000 bytes make one full block of 65536 and a second of 4464.
        options.BlockSize = 65536;
        options.Level = 0;
        Built = BuildArchive({{"docs\\a.txt", NoiseBytes(70000, 4)}, {"b.txt", Bytes("bee")}}, options);
    }
    int64_t Record(int i) const { return Built.Entries[static_cast<size_t>(i)].Record; }
    // Offsets within the first record (name "docs\a.txt", 10 characters).
    static constexpr int64_t kEntryOffset = 4 + 10 + 16;
    // These three are counted from the entry offset at 30, so they lie at 34, 38 and 51 from the
    // start of the record. They hold for a name of 10 characters only; for "b.txt" the entry
    // offset is at 4 + 5 + 16 = 25.
    static constexpr int64_t kPartOffset = kEntryOffset + 4;
    static constexpr int64_t kFlags = kEntryOffset + 8;
    static constexpr int64_t kPartStored = kEntryOffset + 21;
};

struct TDamageRow {
    const char* Label;
    // Chooses which of the two archives the damage is done to.
    bool Encrypted;
    bool List;  // EnumerateFiles instead of ExtractAll
    std::function<void(std::vector<uint8_t>&, const TDamageBase&)> Damage;
    // May contain %ARC% for the archive's path, which is known only once the row has its folder.
    std::string Expected;
};

}  // namespace

TEST(ExtractorDamage, DamagedRecordsAndBlocksAreRefusedByName) {
    const TDamageBase base;
    TBuildOptions encrypted;
    encrypted.Key = "a good key";
    encrypted.Level = 0;
    const auto enc = BuildArchive({{"e.txt", Bytes("ten bytes!")}}, encrypted);  // 16 enciphered bytes, pad 6
    const int64_t encBlock = enc.Entries[0].Blocks[0];
    const auto block0 = base.Built.Entries[0].Blocks[0];
    const std::string a = "\"docs\\a.txt\"";

    // Block lengths are negative for stored bytes, so -123456 means 123456 bytes. The size of
    // -2^31 does not fit an int32_t, and the expected 2147483648 shows that it must be computed in
    // a wider type. The enciphered block is 8 bytes of head, 16 enciphered bytes and the pad byte,
    // hence the offset 8 + 16. At the start of the archive, offset 12 holds the block size and 16
    // the size of the data.
    const std::vector<TDamageRow> rows = {
        {"block beyond the buffer", false, false, [&](auto& b, auto&) { PutI32(b, block0, -123456); },
         "Damaged archive: block of 123456 bytes in " + a + " exceeds the block buffer of 66191 bytes"},
        {"block length -2^31", false, false, [&](auto& b, auto&) { PutI32(b, block0, INT32_MIN); },
         "Damaged archive: block of 2147483648 bytes in " + a + " exceeds the block buffer of 66191 bytes"},
        {"pad byte beyond the block", true, false, [&](auto& b, auto&) { b[static_cast<size_t>(encBlock + 8 + 16)] = 200; },
         "Damaged archive: the pad byte 200 of a block of \"e.txt\" exceeds the block's 16 enciphered bytes"},
        {"enciphered block without pad byte", true, false, [&](auto& b, auto&) { PutI32(b, encBlock, 0); },
         "Damaged archive: an enciphered block of \"e.txt\" holds 0 bytes, without the pad byte that ends every "
         "enciphered block"},
        {"negative part size, extracting", false, false,
         [&](auto& b, auto& d) { PutI32(b, d.Record(0) + TDamageBase::kPartStored, -5); },
         "Damaged archive: the part of " + a + " in segment 1 states -5 stored bytes"},
        {"negative part size, listing", false, true,
         [&](auto& b, auto& d) { PutI32(b, d.Record(0) + TDamageBase::kPartStored, -5); },
         "Damaged archive: the part of " + a + " in segment 1 states -5 stored bytes"},
        {"record at the segment end", false, true,
         [&](auto& b, auto& d) { PutI32(b, d.Record(0) + TDamageBase::kEntryOffset, GetI32(b, 16)); },
         "Damaged archive: the record of " + a + " is said to lie at offset " + std::to_string(GetI32(base.Built.Bytes, 16)) +
             ", outside the data of segment 1 (273 to " + std::to_string(GetI32(base.Built.Bytes, 16)) + ")"},
        {"record pointing backwards", false, true,
         [&](auto& b, auto& d) { PutI32(b, d.Record(1) + 4 + 5 + 16, 273); },
         "Damaged archive: the record of \"b.txt\" is said to lie at offset 273, before the record read last at offset " +
             std::to_string(base.Record(1)) + ": the walk would go backwards"},
        {"part offset before the file", false, false,
         [&](auto& b, auto& d) { PutI32(b, d.Record(0) + TDamageBase::kPartOffset, -1); },
         "Damaged archive: the part of " + a + " starts at -1, outside the file of 70000 bytes"},
        {"file continued after the last segment", false, false,
         [&](auto& b, auto& d) { b[static_cast<size_t>(d.Record(0) + TDamageBase::kFlags)] = 0; },
         "Damaged archive: " + a + " is not complete in the last segment 1"},
        {"file continued after the last segment, listing", false, true,
         [&](auto& b, auto& d) { b[static_cast<size_t>(d.Record(0) + TDamageBase::kFlags)] = 0; },
         "Damaged archive: " + a + " is not complete in the last segment 1"},
        {"block size 0", false, false, [&](auto& b, auto&) { PutI32(b, 12, 0); },
         "Damaged archive: \"%ARC%\" states a block size of 0 bytes; a block holds 1 to 67108864 bytes"},
        {"block size 2^31-1", false, false, [&](auto& b, auto&) { PutI32(b, 12, INT32_MAX); },
         "Damaged archive: \"%ARC%\" states a block size of 2147483647 bytes; a block holds 1 to 67108864 bytes"},
        {"segment smaller than its header", false, false, [&](auto& b, auto&) { PutI32(b, 16, 100); },
         "Damaged archive: \"%ARC%\" states 100 bytes of archive data, fewer than its own header of 273 bytes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Label);
        TScratchFolder dir;
        // A fresh copy for each row, so one row's damage does not carry over into the next.
        auto bytes = row.Encrypted ? enc.Bytes : base.Built.Bytes;
        row.Damage(bytes, base);
        const std::string archive = dir / "d.arc";
        WriteFileBytes(archive, bytes);
        auto ex = TExtractorProbe::Make();
        ex->SetFileName(archive);
        ex->SetExtractPath(dir / "t");
        // With eaAbort the refusal reaches the test as thrown, instead of being passed over or
        // asked about.
        ex->SetErrorAction(eaAbort);
        ex->OnRequestCryptKey = [](TComponent*, std::string& k) { k = "a good key"; };
        std::string expected = row.Expected;
        if (const auto at = expected.find("%ARC%"); at != std::string::npos) expected.replace(at, 5, archive);
        try {
            // Some faults must be refused by listing alone, which reads the records without
            // extracting any data.
            row.List ? ex->EnumerateFiles() : ex->ExtractAll();
            ADD_FAILURE() << "no exception";
        } catch (const EArchiver& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

// A compressed block of no bytes has the check value of no bytes and then does not
// inflate.
TEST(ExtractorDamage, EmptyCompressedBlockPassesTheCheckAndDoesNotInflate) {
    TScratchFolder dir;
    TBuildOptions options;
    options.Level = 0;
    auto built = BuildArchive({{"z.txt", Bytes("zzz")}}, options);
    // A length of zero is not negative, so the block counts as compressed.
    PutI32(built.Bytes, built.Entries[0].Blocks[0], 0);
    // The checksum starts at 0xFFFFFFFF, no bytes change it, and its complement is 0. The check
    // therefore passes, and the exception expected below is the one for inflating, not
    // EArchiverBadCRC.
    PutI32(built.Bytes, built.Entries[0].Blocks[0] + 4, 0);
    WriteFileBytes(dir / "z.arc", built.Bytes);
    auto ex = TExtractorProbe::Make();
    ex->SetFileName(dir / "z.arc");
    ex->SetExtractPath(dir / "t");
    ex->SetErrorAction(eaAbort);
    EXPECT_THROW(ex->ExtractAll(), EArchiverUncompress);
}

// Bytes changed at random places: whatever comes of it, the reader stays inside its
// buffers (the sanitizer build watches) and comes to an end.
TEST(ExtractorDamage, RandomDamageEndsInAnErrorOrAResult) {
    TBuildOptions plain;
    plain.BlockSize = 1024;
    TBuildOptions enciphered = plain;
    enciphered.Key = "random damage";
    // One entry of each sort: text that compresses into three blocks, noise that does not
    // compress, a folder and an empty file.
    const std::vector<TBuildEntry> entries = {
        {"a\\text.txt", Text(2500)}, {"noise.bin", NoiseBytes(1500, 2)}, {"empty\\", {}, true}, {"z.txt", {}}};
    const std::vector<std::vector<uint8_t>> bases = {BuildArchive(entries, plain).Bytes,
                                                     BuildArchive(entries, enciphered).Bytes};
    TScratchFolder dir;
    TDialogRecorder dialogs;  // every prompt cancelled
    // A fixed start makes every run damage the same places, so a failing round can be repeated. It
    // must not be zero, because shifts and XORs would then give zero for ever.
    uint32_t x = 12345;
    const auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        auto bytes = bases[static_cast<size_t>(round % 2)];
        const int changes = 1 + static_cast<int>(next() % 3);
        // The XOR value lies between 1 and 255, so each change really alters its byte. Since C++17
        // the right side is evaluated first: the value is drawn before the position, in the same
        // order everywhere.
        for (int i = 0; i < changes; ++i) bytes[next() % bytes.size()] ^= static_cast<uint8_t>(1 + next() % 255);
        const std::string archive = dir / ("r" + std::to_string(round) + ".arc");
        WriteFileBytes(archive, bytes);
        auto ex = TExtractorProbe::Make();
        ex->SetFileName(archive);
        // Four folders are used in turn, so later rounds also meet the files that earlier ones
        // left behind; raOverwrite settles that without a question.
        ex->SetExtractPath(dir / ("t" + std::to_string(round % 4)));
        ex->SetRestoreAction(raOverwrite);
        ex->SetErrorAction(eaContinue);
        ex->SetOptions(ex->Options() - TOptions{oRestorePath});
        ex->OnRequestCryptKey = [](TComponent*, std::string& k) { k = "random damage"; };
        try {
            ex->ExtractAll();
            // Reached only when the extraction did not throw, so a round adds at most one failure.
            ex->EnumerateFiles();
        } catch (const std::exception&) {
            ++failures;
        }
    }
    // Faults within a block are passed over by eaContinue, so this counts the rounds that ended in
    // an exception. None at all would mean the damage never reached anything the reader refuses
    // outright.
    EXPECT_GT(failures, 0);
}
