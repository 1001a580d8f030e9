// The portable PE version reader against images built here byte by byte: the valid
// shapes it must read, and corrupt or truncated ones it must refuse without reading
// outside the file or running away.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/pe_version.h"
#include "platform/stream.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Values = std::vector<std::pair<std::string, std::string>>;

// Writes the low byte first and grows the buffer when the field lies past its end, so passing
// b.size() as the position appends. Bits of v above the sixteenth are dropped, which Put32 relies
// on for its two halves.
void Put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
// Rounds the size up to a multiple of four with zero bytes: 30 becomes 32, and 32 stays as it is.
void Align4(Bytes& b) { b.resize((b.size() + 3) & ~size_t{3}); }

// One VS_VERSIONINFO node: wLength, wValueLength, wType, key, value, children.
Bytes Node(const std::string& key, uint16_t type, const Bytes& value, uint16_t valueLength,
           const std::vector<Bytes>& children = {}) {
    // The three header words stay zero until the end, since wLength is known only once the
    // children are in.
    Bytes b(6);
    for (char c : key) Put16(b, b.size(), static_cast<uint8_t>(c));
    Put16(b, b.size(), 0);
    // The value starts on a four-byte boundary. For the key "Translation" the header and the
    // terminated key take 6 + 24 = 30 bytes, so the value begins at 32.
    Align4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // The padding goes in before each child and not after the last one, so it counts in the
        // parent's length but not in the length of the child before it.
        Align4(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    // The length covers header, key, value and children, and is cut to 16 bits, so a node has to
    // stay below 64 KiB.
    Put16(b, 0, static_cast<uint32_t>(b.size()));
    // The caller supplies this count because its unit depends on the node: Text passes characters,
    // while Translation and the root pass bytes.
    Put16(b, 2, valueLength);
    Put16(b, 4, type);
    return b;
}

// Builds a string node whose value length counts characters including the final zero, so "Other
// Table" gives 12 for 24 bytes of value. The cast to uint8_t keeps a byte such as 0xE1 from being
// sign-extended, so it is stored as U+00E1.
Bytes Text(const std::string& key, const std::string& text) {
    Bytes value;
    for (char c : text) Put16(value, value.size(), static_cast<uint8_t>(c));
    Put16(value, value.size(), 0);
    return Node(key, 1, value, static_cast<uint16_t>(text.size() + 1));
}

// Packs each pair as two words, language first. The pair 0x0405 and 1250 (0x04E2) becomes the
// bytes 05 04 E2 04 and belongs to the string table keyed "040504E2".
Bytes Translation(std::vector<std::pair<uint16_t, uint16_t>> pairs) {
    Bytes value;
    for (auto [language, codePage] : pairs) {
        Put16(value, value.size(), language);
        Put16(value, value.size(), codePage);
    }
    return Node("VarFileInfo", 1, {}, 0, {Node("Translation", 0, value, static_cast<uint16_t>(value.size()))});
}

// The 0409 table stands first among the string tables, but the 0405 pair stands first in the
// translation list. A reader that simply took the first table would return "Other Table", so the
// two orders must stay different.
Bytes StandardVersionBlock() {
    const Bytes fixed(52, 0);
    return Node("VS_VERSION_INFO", 0, fixed, 52,
                {Node("StringFileInfo", 1, {}, 0,
                      {Node("040904B0", 1, {}, 0, {Text("CompanyName", "Other Table")}),
                       Node("040504E2", 1, {}, 0,
                            {Text("CompanyName", "Varnel Software"), Text("SFXCodeSize", "48640"),
                             Text("TagInfoSize", "512"), Text("Comment", "n\xE1zev")})}),
                 Translation({{0x0405, 1250}, {0x0409, 1200}})});
}

// Where the parts of a built image lie, for the corruption table.
struct Layout {
    size_t peHeader = 0x40;
    size_t optional = 0;
    size_t resourceDirectory = 0;  // the data-directory entry
    size_t sectionTable = 0;
    size_t resources = 0x200;      // file offset of the resource tree
    // From here down the offsets count from the start of the resource tree while Image builds it.
    // Its last loop turns them into file offsets, which is what the caller receives.
    size_t typeDirectory = 0;
    size_t nameDirectory = 0;
    size_t languageDirectory = 0;
    size_t dataEntry = 0;
    // With several languages this is the block of the first one only.
    size_t versionBlock = 0;
};

// A minimal PE image (PE32+ or PE32) with one section holding the resource tree:
// type 16 -> name -> one data entry per language -> the version blocks.
struct ImageSpec {
    // Pairs of language id and version block, written to the language directory in the order given
    // here.
    std::vector<std::pair<uint16_t, Bytes>> languages;
    bool pe32plus = true;
    uint32_t name = 1;
};

// Builds the headers in b and the resource tree in r, then appends r at file offset 0x200. The
// headers fit below that: in the larger PE32+ form the section table starts at 0x148 and its one
// entry of 40 bytes ends at 0x170.
Bytes Image(const ImageSpec& layoutPlan, Layout* layoutOut = nullptr) {
    Layout l;
    Bytes b(0x200, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, static_cast<uint32_t>(l.peHeader));
    b[l.peHeader] = 'P';
    b[l.peHeader + 1] = 'E';
    const size_t coff = l.peHeader + 4;
    Put16(b, coff, layoutPlan.pe32plus ? 0x8664 : 0x14C);
    Put16(b, coff + 2, 1);  // one section
    // The fixed part plus sixteen directories of eight bytes: 112 + 128 = 240 for PE32+, 96 + 128
    // = 224 for PE32.
    const uint16_t optionalSize = layoutPlan.pe32plus ? 240 : 224;
    Put16(b, coff + 16, optionalSize);
    l.optional = coff + 20;
    Put16(b, l.optional, layoutPlan.pe32plus ? 0x20B : 0x10B);
    const size_t countField = layoutPlan.pe32plus ? 108 : 92;
    const size_t directories = layoutPlan.pe32plus ? 112 : 96;
    Put32(b, l.optional + countField, 16);
    // Skips two directory entries of eight bytes, since the resource directory is the third.
    l.resourceDirectory = l.optional + directories + 16;
    l.sectionTable = l.optional + optionalSize;

    const uint32_t rva = 0x1000;
    const size_t count = layoutPlan.languages.size();
    l.typeDirectory = 0;
    // A directory is a 16-byte header followed by 8-byte entries, so one with a single entry takes
    // 0x18 bytes. That puts the name directory at 0x18 and the language directory at 0x30.
    l.nameDirectory = 0x18;
    l.languageDirectory = 0x30;
    l.dataEntry = l.languageDirectory + 16 + 8 * count;
    Bytes r;
    // Sets only the count of entries with a numeric id, at offset 14. The count of named entries
    // at offset 12 stays zero.
    auto directory = [&r](size_t at, size_t entries) { Put16(r, at + 14, static_cast<uint32_t>(entries)); };
    directory(l.typeDirectory, 1);
    Put32(r, l.typeDirectory + 16, 16);
    // The high bit says that the entry leads to another directory. The language entries below
    // leave it clear because they lead to data entries.
    Put32(r, l.typeDirectory + 20, 0x80000000u | static_cast<uint32_t>(l.nameDirectory));
    directory(l.nameDirectory, 1);
    Put32(r, l.nameDirectory + 16, layoutPlan.name);
    Put32(r, l.nameDirectory + 20, 0x80000000u | static_cast<uint32_t>(l.languageDirectory));
    directory(l.languageDirectory, count);
    // Makes room for all data entries before the first block is appended. Otherwise writing a
    // later entry would overwrite a block already placed there.
    r.resize(l.dataEntry + 16 * count);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = l.dataEntry + 16 * i;
        Put32(r, l.languageDirectory + 16 + 8 * i, layoutPlan.languages[i].first);
        Put32(r, l.languageDirectory + 20 + 8 * i, static_cast<uint32_t>(entry));
        Align4(r);
        if (i == 0) l.versionBlock = r.size();
        // A data entry holds an address in the loaded image, unlike the directory entries, whose
        // offsets count from the start of the tree. With one language the block lies at 0x58 in
        // the tree, so the entry says 0x1058 and the bytes are at 0x258 in the file.
        Put32(r, entry, rva + static_cast<uint32_t>(r.size()));
        Put32(r, entry + 4, static_cast<uint32_t>(layoutPlan.languages[i].second.size()));
        r.insert(r.end(), layoutPlan.languages[i].second.begin(), layoutPlan.languages[i].second.end());
    }
    // This padding lies behind the last block and is the only part of the file that the truncation
    // test allows to be missing.
    Align4(r);

    Put32(b, l.resourceDirectory, rva);
    Put32(b, l.resourceDirectory + 4, static_cast<uint32_t>(r.size()));
    const char name[8] = {'.', 'r', 's', 'r', 'c'};
    for (int i = 0; i < 8; ++i) b[l.sectionTable + i] = static_cast<uint8_t>(name[i]);
    // Virtual size and raw size are both the size of the tree, so every address inside the section
    // has bytes in the file.
    Put32(b, l.sectionTable + 8, static_cast<uint32_t>(r.size()));
    Put32(b, l.sectionTable + 12, rva);
    Put32(b, l.sectionTable + 16, static_cast<uint32_t>(r.size()));
    Put32(b, l.sectionTable + 20, static_cast<uint32_t>(l.resources));
    b.insert(b.end(), r.begin(), r.end());
    for (size_t* at : {&l.typeDirectory, &l.nameDirectory, &l.languageDirectory, &l.dataEntry, &l.versionBlock})
        *at += l.resources;
    if (layoutOut) *layoutOut = l;
    return b;
}

// Shorthand for an image with a single language, 0x0405, which is also the default user language
// of Read.
Bytes Image(const Bytes& versionBlock, bool pe32plus = true, Layout* layoutOut = nullptr) {
    return Image(ImageSpec{{{0x0405, versionBlock}}, pe32plus}, layoutOut);
}

// A version block with one string, whose value tells the language tests which block was chosen.
Bytes OneString(const std::string& value) {
    return Node("VS_VERSION_INFO", 0, Bytes(52, 0), 52,
                {Node("StringFileInfo", 1, {}, 0, {Node("040904B0", 1, {}, 0, {Text("CompanyName", value)})}),
                 Translation({{0x0409, 1200}})});
}

// The results come back in this order, whatever the order in the file. "Author" is in none of the
// blocks built here, so it also covers a name that is not found.
const std::vector<std::string> kNames = {"CompanyName", "Author", "Comment", "SFXCodeSize", "TagInfoSize"};

bool Read(const Bytes& image, Values& values, uint16_t userLanguage = 0x0405) {
    TMemoryStream stream(image);
    return platform::ReadPeVersionStrings(stream, kNames, values, userLanguage);
}

}  // namespace

TEST(PeVersion, ReadsTheTableOfTheFirstTranslation) {
    for (const bool pe32plus : {true, false}) {
        Values values;
        ASSERT_TRUE(Read(Image(StandardVersionBlock(), pe32plus), values)) << pe32plus;
        // "Comment" is stored last in the table but comes second here, because the list follows
        // kNames. "Author" has no entry at all, not an empty one.
        const Values expected = {{"CompanyName", "Varnel Software"},
                                 {"Comment", "n\xE1zev"},  // U+00E1 in the ANSI code page (1250 and 1252 alike)
                                 {"SFXCodeSize", "48640"},
                                 {"TagInfoSize", "512"}};
        EXPECT_EQ(values, expected);
    }
}

TEST(PeVersion, KeysMatchWithoutRegardToCase) {
    // The table key is in lower case and the string key too, yet the result carries the spelling
    // of kNames, not that of the file.
    const Bytes block = Node("VS_VERSION_INFO", 0, Bytes(52, 0), 52,
                             {Node("STRINGFILEINFO", 1, {}, 0, {Node("040504e2", 1, {}, 0, {Text("sfxcodesize", "7")})}),
                              Translation({{0x0405, 0x04E2}})});
    Values values;
    ASSERT_TRUE(Read(Image(block), values));
    EXPECT_EQ(values, (Values{{"SFXCodeSize", "7"}}));
}

// Of several languages, the one the system loads for the user: the user's own, then
// the same language without region, neutral, English, else the first.
TEST(PeVersion, TheLanguageFollowsTheUser) {
    const ImageSpec layoutPlan{{{0x0001, OneString("arabic")},
                          {0x0005, OneString("czech")},
                          {0x0407, OneString("german")},
                          {0x0409, OneString("english")}}};
    const Bytes image = Image(layoutPlan);
    // User 0x0405 has no exact match, so its low ten bits select 0x0005. User 0x0807 would need
    // 0x0007, which is absent, and the German of another region (0x0407) does not stand in for it,
    // so English is read.
    const std::pair<uint16_t, const char*> cases[] = {
        {0x0405, "czech"}, {0x0407, "german"}, {0x0807, "english"}, {0x0419, "english"}, {0x0001, "arabic"}};
    for (const auto& [user, expected] : cases) {
        Values values;
        ASSERT_TRUE(Read(image, values, user)) << std::hex << user;
        EXPECT_EQ(values, (Values{{"CompanyName", expected}})) << std::hex << user;
    }
    Values values;
    // Neutral wins over English here. In the next image neither exists, nor a match for the user,
    // so the first entry is taken.
    ASSERT_TRUE(Read(Image(ImageSpec{{{0x0000, OneString("neutral")}, {0x0409, OneString("english")}}}), values, 0x0419));
    EXPECT_EQ(values, (Values{{"CompanyName", "neutral"}}));
    ASSERT_TRUE(Read(Image(ImageSpec{{{0x0411, OneString("japanese")}, {0x0412, OneString("korean")}}}), values, 0x0419));
    EXPECT_EQ(values, (Values{{"CompanyName", "japanese"}}));
}

// The system reads the version resource named 1 and no other.
TEST(PeVersion, OnlyTheResourceNamedOneCounts) {
    ImageSpec layoutPlan{{{0x0409, OneString("x")}}};
    // The name is the one thing wrong with this image.
    layoutPlan.name = 2;
    Values values;
    EXPECT_FALSE(Read(Image(layoutPlan), values));
    EXPECT_TRUE(values.empty());
}

TEST(PeVersion, WithoutTranslationThereIsNothingToRead) {
    const Bytes block = Node("VS_VERSION_INFO", 0, Bytes(52, 0), 52,
                             {Node("StringFileInfo", 1, {}, 0, {Node("040504E2", 1, {}, 0, {Text("SFXCodeSize", "7")})})});
    // The stale entry shows that the reader empties the list even when it fails.
    Values values{{"stale", "x"}};
    EXPECT_FALSE(Read(Image(block), values));
    EXPECT_TRUE(values.empty());
}

// Each row damages one field of a valid image; the reader must refuse it (or read
// less) without touching bytes outside the file.
TEST(PeVersion, CorruptImagesAreRefused) {
    Layout l;
    const Bytes good = Image(StandardVersionBlock(), true, &l);
    const size_t block = l.versionBlock;
    struct Row {
        const char* what;
        std::function<void(Bytes&)> damage;
        // True only lifts the demand that nothing be found; it does not require the read to
        // succeed.
        bool stillReads;  // the strings before the damage may still be found
    };
    // The rows address fields through the layout. The COFF header follows the four signature
    // bytes, so peHeader + 6 is the section count and peHeader + 20 the size of the optional
    // header. The first child of the root is at block + 92: header and key take 38 bytes, padded
    // to 40, and the fixed value takes 52.
    const std::vector<Row> rows = {
        {"no MZ", [](Bytes& b) { b[0] = 'X'; }, false},
        {"PE offset beyond the file", [](Bytes& b) { Put32(b, 0x3C, 0xFFFFFFF0u); }, false},
        {"PE offset at the end", [&](Bytes& b) { Put32(b, 0x3C, static_cast<uint32_t>(b.size() - 2)); }, false},
        {"no PE signature", [&](Bytes& b) { b[l.peHeader + 2] = 1; }, false},
        {"unknown optional magic", [&](Bytes& b) { Put16(b, l.optional, 0x107); }, false},
        {"too few data directories", [&](Bytes& b) { Put32(b, l.optional + 108, 2); }, false},
        {"optional header too small", [&](Bytes& b) { Put16(b, l.peHeader + 20, 64); }, false},
        {"huge optional header", [&](Bytes& b) { Put16(b, l.peHeader + 20, 0xFFFF); }, false},
        {"no resource directory", [&](Bytes& b) { Put32(b, l.resourceDirectory, 0); }, false},
        {"resource address in no section", [&](Bytes& b) { Put32(b, l.resourceDirectory, 0x9000); }, false},
        {"65535 sections", [&](Bytes& b) { Put16(b, l.peHeader + 6, 0xFFFF); }, true},
        {"section data beyond the file", [&](Bytes& b) { Put32(b, l.sectionTable + 20, 0xFFFFFF00u); }, false},
        {"section larger than the file", [&](Bytes& b) { Put32(b, l.sectionTable + 16, 0x7FFFFFFFu); }, true},
        {"section smaller than the tree", [&](Bytes& b) { Put32(b, l.sectionTable + 16, 0x20); }, false},
        {"no version type", [&](Bytes& b) { Put32(b, l.typeDirectory + 16, 3); }, false},
        {"type entry is no directory", [&](Bytes& b) { Put32(b, l.typeDirectory + 20, 0x18); }, false},
        {"type directory points outside", [&](Bytes& b) { Put32(b, l.typeDirectory + 20, 0xFFFFFFFFu); }, false},
        {"65535 named and id entries",
         [&](Bytes& b) {
             // The two counts add up to 131070 entries, about a megabyte of directory in a far
             // smaller file.
             Put16(b, l.typeDirectory + 12, 0xFFFF);
             Put16(b, l.typeDirectory + 14, 0xFFFF);
             Put32(b, l.typeDirectory + 16, 3);  // so that the search runs through them all
         },
         false},
        {"name directory points at itself", [&](Bytes& b) { Put32(b, l.nameDirectory + 20, 0x80000018u); }, false},
        {"language entry is a directory", [&](Bytes& b) { Put32(b, l.languageDirectory + 20, 0x80000000u); }, false},
        {"empty language directory", [&](Bytes& b) { Put16(b, l.languageDirectory + 14, 0); }, false},
        {"data address in no section", [&](Bytes& b) { Put32(b, l.dataEntry, 0x50); }, false},
        {"data larger than the section", [&](Bytes& b) { Put32(b, l.dataEntry + 4, 0x100000); }, false},
        {"data size zero", [&](Bytes& b) { Put32(b, l.dataEntry + 4, 0); }, false},
        {"root length zero", [&](Bytes& b) { Put16(b, block, 0); }, false},
        {"root length beyond the data", [&](Bytes& b) { Put16(b, block, 0xFFFF); }, true},
        {"root key without end",
         [&](Bytes& b) {
             // Overwrites everything from the key to the end of the file, so no terminating zero
             // remains. The bound keeps Put16 from growing the image at the last byte.
             for (size_t i = block + 6; i < b.size() - 1; i += 2) Put16(b, i, 'A');
         },
         false},
        {"first child length zero", [&](Bytes& b) { Put16(b, block + 92, 0); }, false},
        {"first child length five", [&](Bytes& b) { Put16(b, block + 92, 5); }, false},
        {"value length beyond the node", [&](Bytes& b) { Put16(b, block + 2, 0xFFFF); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from a fresh copy, so the damage does not add up.
        Bytes image = good;
        row.damage(image);
        Values values;
        const bool read = Read(image, values);
        if (!row.stillReads) {
            // Either a refusal or a successful read with an empty list satisfies this.
            EXPECT_FALSE(read && !values.empty());
        }
        // The longest genuine value, "Varnel Software", has 15 characters, so a longer result than
        // 32 means that the reader ran on past the end of a string.
        for (const auto& [name, value] : values) EXPECT_LE(value.size(), 32u) << name;
    }
}

// Every prefix of a valid image, and many images with random bytes changed, go
// through without a fault (the sanitizer build watches every read).
TEST(PeVersion, TruncatedAndMutatedImagesAreHarmless) {
    Layout l;
    const Bytes versionBlock = StandardVersionBlock();
    const Bytes good = Image(versionBlock, true, &l);
    // The end of the block without the padding that Image adds after it. From this length on a
    // prefix must read in full.
    const size_t versionEnd = l.versionBlock + versionBlock.size();
    for (size_t size = 0; size < good.size(); ++size) {
        Values values;
        const bool read = Read(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)), values);
        // Only the padding after the version block may go missing.
        EXPECT_EQ(read, size >= versionEnd) << size;
        // All four strings or none: a cut image must not yield part of the list.
        EXPECT_EQ(values.size(), read ? 4u : 0u) << size;
    }
    // The fixed seed gives the same images on each run, so a failure can be repeated.
    std::mt19937 random(20240607);
    for (int round = 0; round < 3000; ++round) {
        Bytes image = good;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Aim most changes at the headers and the tree, where the offsets are.
            const size_t at = random() % 4 ? random() % image.size() : 0x200 + random() % 0x60;
            // The modulo keeps the index valid even if the range aimed at the tree should reach
            // past the end of a small image.
            image[at % image.size()] = static_cast<uint8_t>(random());
        }
        Values values;
        Read(image, values);
        // A mutated image may read or fail, so the result is ignored. The list can hold at most
        // one entry for each name asked for.
        EXPECT_LE(values.size(), kNames.size());
    }
}
