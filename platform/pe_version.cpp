/*
 * Finds the version resource of a PE file and reads named strings from it, using file reads alone
 * and never loading the image. ReadVersionBlock follows the headers and the resource tree to the
 * raw block and copies it into memory; ParseNode and FindChild then walk that copy as nested
 * nodes. The first translation pair in the block selects the string table in which the names are
 * looked up. Offsets taken from the file are checked against the file, the tree or the enclosing
 * node before they are followed.
 */
#include "platform/pe_version.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/locale_text.h"
#include "platform/system.h"

namespace platform {
namespace {

constexpr uint16_t kResourceTypeVersion = 16;
constexpr uint32_t kVersionName = 1;  // VS_VERSION_INFO: the system reads no other
// wLength is 16 bits: no version block is larger.
constexpr uint32_t kMaxVersionBlock = 0xFFFF;

// Every read of the file goes through here and is checked against its size.
class FileBytes {
public:
    // The size is taken once, here; a negative one makes every later Read fail.
    explicit FileBytes(TStream& file) : file_(file), size_(file.Size()) {}

    bool Read(uint64_t offset, void* buffer, uint32_t count) {
        // Comparing count with what remains after offset, rather than adding the two, leaves no
        // sum that could wrap. With a size of 100 and an offset of 98, two bytes pass and three
        // are refused.
        if (size_ < 0 || offset > static_cast<uint64_t>(size_) || count > static_cast<uint64_t>(size_) - offset)
            return false;
        if (file_.Seek(static_cast<int64_t>(offset), SeekOrigin::Begin) != static_cast<int64_t>(offset)) return false;
        return file_.Read(buffer, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
    }
    std::optional<uint16_t> U16(uint64_t offset) {
        uint8_t b[2];
        if (!Read(offset, b, 2)) return std::nullopt;
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    std::optional<uint32_t> U32(uint64_t offset) {
        uint8_t b[4];
        if (!Read(offset, b, 4)) return std::nullopt;
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
    }

private:
    TStream& file_;
    int64_t size_;
};

struct Section {
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
};

// The file offset of count bytes at an address of the loaded image; only bytes that
// the section actually stores in the file count.
std::optional<uint64_t> RvaToOffset(const std::vector<Section>& sections, uint32_t rva, uint32_t count) {
    for (const Section& s : sections) {
        if (rva < s.virtualAddress) continue;
        const uint64_t into = static_cast<uint64_t>(rva) - s.virtualAddress;
        // The sum is 64 bits wide, so a huge address or count cannot wrap round and seem to fit.
        if (into + count <= s.rawSize) return static_cast<uint64_t>(s.rawOffset) + into;
    }
    return std::nullopt;
}

// Walks the three levels of the resource tree (type, name, language). Its offsets
// count from the tree's root and stay inside the section that holds the root.
class ResourceTree {
public:
    ResourceTree(FileBytes& bytes, uint64_t rootOffset, uint64_t available)
        : bytes_(bytes), rootOffset_(rootOffset), available_(available) {}

    // The subdirectory or data entry (offset from the root, flag bit kept) that the
    // directory at dirOffset lists under the id; with wantId empty, the first entry.
    std::optional<uint32_t> Find(uint32_t dirOffset, std::optional<uint32_t> wantId) {
        // Entries with a name and entries with an id are counted separately but stored in one run
        // after the 16-byte header, so the loop covers both counts. The ull constants keep the
        // offsets in 64 bits.
        const auto named = U16At(dirOffset + 12ull);
        const auto ids = U16At(dirOffset + 14ull);
        if (!named || !ids) return std::nullopt;
        const uint32_t count = static_cast<uint32_t>(*named) + *ids;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t entry = dirOffset + 16ull + 8ull * i;
            const auto name = U32At(entry);
            const auto target = U32At(entry + 4);
            if (!name || !target) return std::nullopt;
            // A set high bit marks an entry identified by a string, whose low bits are an offset
            // and must not be taken for an id.
            if (!wantId || (!(*name & 0x80000000u) && *name == *wantId)) return *target;
        }
        return std::nullopt;
    }

    std::optional<uint32_t> U16At(uint64_t offset) {
        // This limit is the tree's own, tighter than the file's: a read past the section's stored
        // bytes fails even where the file goes on.
        if (offset + 2 > available_) return std::nullopt;
        const auto v = bytes_.U16(rootOffset_ + offset);
        return v ? std::optional<uint32_t>(*v) : std::nullopt;
    }
    std::optional<uint32_t> U32At(uint64_t offset) {
        if (offset + 4 > available_) return std::nullopt;
        return bytes_.U32(rootOffset_ + offset);
    }

private:
    FileBytes& bytes_;
    uint64_t rootOffset_;
    uint64_t available_;
};

// Reads the raw VS_VERSIONINFO block; empty when there is none.
std::vector<uint8_t> ReadVersionBlock(TStream& file, uint16_t userLanguage) {
    FileBytes bytes(file);
    uint8_t mz[2];
    if (!bytes.Read(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z') return {};
    const auto peOffset = bytes.U32(0x3C);
    if (!peOffset) return {};
    uint8_t sig[4];
    if (!bytes.Read(*peOffset, sig, 4) || sig[0] != 'P' || sig[1] != 'E' || sig[2] != 0 || sig[3] != 0) return {};
    const uint64_t coff = static_cast<uint64_t>(*peOffset) + 4;
    const auto sectionCount = bytes.U16(coff + 2);
    const auto optionalSize = bytes.U16(coff + 16);
    if (!sectionCount || !optionalSize) return {};
    const uint64_t optional = coff + 20;
    const auto magic = bytes.U16(optional);
    if (!magic) return {};
    uint32_t countField = 0;
    uint32_t directories = 0;
    // The 64-bit optional header (0x20B) has wider fields, which put the directory count and the
    // directories 16 bytes further on than in the 32-bit one (0x10B).
    if (*magic == 0x10B) {
        countField = 92;
        directories = 96;
    } else if (*magic == 0x20B) {
        countField = 108;
        directories = 112;
    } else {
        return {};
    }
    // Resources are the third directory, 8 bytes each: at 96 + 16 = 112 in the 32-bit header,
    // which must then be at least 120 bytes long.
    const uint32_t resourceEntry = directories + 2 * 8;
    const auto directoryCount = bytes.U32(optional + countField);
    if (!directoryCount || *directoryCount < 3 || resourceEntry + 8 > *optionalSize) return {};
    const auto resourceRva = bytes.U32(optional + resourceEntry);
    if (!resourceRva || *resourceRva == 0) return {};

    std::vector<Section> sections;
    // The section table starts where the optional header ends by its declared size, not by the
    // size its magic suggests.
    const uint64_t table = optional + *optionalSize;
    for (uint32_t i = 0; i < *sectionCount; ++i) {
        const uint64_t at = table + 40ull * i;
        const auto rawSize = bytes.U32(at + 16);
        const auto virtualAddress = bytes.U32(at + 12);
        const auto rawOffset = bytes.U32(at + 20);
        if (!rawSize || !virtualAddress || !rawOffset) return {};
        sections.push_back(Section{*virtualAddress, *rawSize, *rawOffset});
    }

    // The tree may reach as far as the section that holds its root stores bytes.
    std::optional<uint64_t> rootOffset;
    uint64_t available = 0;
    for (const Section& s : sections) {
        // For a section at 0x3000 with 0x800 bytes stored from file offset 0x1200, a root at
        // 0x3100 gives rootOffset 0x1300 and 0x700 bytes available.
        if (*resourceRva < s.virtualAddress || *resourceRva - s.virtualAddress >= s.rawSize) continue;
        rootOffset = static_cast<uint64_t>(s.rawOffset) + (*resourceRva - s.virtualAddress);
        available = s.rawSize - (*resourceRva - s.virtualAddress);
        break;
    }
    if (!rootOffset) return {};
    ResourceTree tree(bytes, *rootOffset, available);
    const auto typeDir = tree.Find(0, kResourceTypeVersion);
    if (!typeDir || !(*typeDir & 0x80000000u)) return {};
    const auto nameDir = tree.Find(*typeDir & 0x7FFFFFFFu, kVersionName);
    if (!nameDir || !(*nameDir & 0x80000000u)) return {};
    // The language the system would load: the user's, its language without region,
    // neutral, English, else whichever comes first.
    const uint32_t languages[] = {userLanguage, userLanguage & 0x3FFu, 0x0000, 0x0409, 0x0009};
    std::optional<uint32_t> dataEntry;
    for (const uint32_t language : languages) {
        if ((dataEntry = tree.Find(*nameDir & 0x7FFFFFFFu, language))) break;
    }
    if (!dataEntry) dataEntry = tree.Find(*nameDir & 0x7FFFFFFFu, std::nullopt);
    // The high bit would mean a further directory, but below the language level only a data entry
    // can be read.
    if (!dataEntry || (*dataEntry & 0x80000000u)) return {};
    const auto dataRva = tree.U32At(*dataEntry);
    const auto dataSize = tree.U32At(*dataEntry + 4);
    if (!dataRva || !dataSize) return {};

    const uint32_t size = std::min(*dataSize, kMaxVersionBlock);
    // Unlike the offsets inside the tree, the data's address counts from the image base, so it is
    // mapped through all sections and may lie in another one than the root.
    const auto offset = RvaToOffset(sections, *dataRva, size);
    if (!offset) return {};
    std::vector<uint8_t> block(size);
    if (!bytes.Read(*offset, block.data(), size)) return {};
    return block;
}

// One node of the version block: wLength, wValueLength, wType, key, value, children,
// each part aligned to 4 bytes from the start of the block.
struct Node {
    size_t end = 0;
    uint16_t valueLength = 0;
    uint16_t type = 0;
    std::u16string key;
    size_t value = 0;
    size_t children = 0;
};

size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// Unchecked: the caller makes sure that at + 1 lies inside the block.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Parses the node at start, cut off at limit, the end of its parent. The key "Translation" takes
// 24 bytes with its terminator, so in a node at 0 it ends at 30 and the value starts at 32; with 4
// value bytes the children start at 36.
std::optional<Node> ParseNode(const std::vector<uint8_t>& b, size_t start, size_t limit) {
    if (start > limit || limit - start < 6) return std::nullopt;
    const uint16_t length = U16(b, start);
    if (length < 6) return std::nullopt;
    Node n;
    // A length that overstates the node is clamped, so no child reaches beyond its parent.
    n.end = std::min(limit, start + length);
    n.valueLength = U16(b, start + 2);
    n.type = U16(b, start + 4);
    size_t at = start + 6;
    for (;;) {
        if (at + 2 > n.end) return std::nullopt;
        const uint16_t c = U16(b, at);
        at += 2;
        if (c == 0) break;
        n.key += static_cast<char16_t>(c);
    }
    n.value = std::min(Align4(at), n.end);
    // Text nodes (type 1) count their value in 16-bit units, binary ones in bytes.
    const size_t valueBytes = n.type == 1 ? 2u * n.valueLength : n.valueLength;
    n.children = std::min(Align4(n.value + valueBytes), n.end);
    return n;
}

// Keys compare as VerQueryValue compares them: ASCII letters in either case.
bool KeyEquals(const std::u16string& key, std::string_view want) {
    if (key.size() != want.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        // Through unsigned char, a byte above 127 is not sign-extended into a different character.
        char16_t b = static_cast<unsigned char>(want[i]);
        if (a >= 'a' && a <= 'z') a = static_cast<char16_t>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char16_t>(b - 32);
        if (a != b) return false;
    }
    return true;
}

std::optional<Node> FindChild(const std::vector<uint8_t>& b, const Node& parent, std::string_view key) {
    size_t at = parent.children;
    while (at < parent.end) {
        // A malformed node ends the search, since without its length the next sibling cannot be
        // found.
        const auto child = ParseNode(b, at, parent.end);
        if (!child) return std::nullopt;
        if (KeyEquals(child->key, key)) return child;
        // A node's length leaves out the padding after it, hence the rounding up to the next
        // sibling.
        at = Align4(at + U16(b, at));  // wLength >= 6: always moves on
    }
    return std::nullopt;
}

// The text of a string node, up to its terminator, in the ANSI code page, as the
// system's ANSI version functions give it.
std::string NodeText(const std::vector<uint8_t>& b, const Node& n) {
    std::u16string text;
    if (n.valueLength == 0) return {};
    // valueLength serves only to spot an empty value; the text ends at its terminator or at the
    // node's end.
    for (size_t at = n.value; at + 2 <= n.end; at += 2) {
        const uint16_t c = U16(b, at);
        if (c == 0) break;
        text += static_cast<char16_t>(c);
    }
    return FromUtf16(text);
}

}  // namespace

bool ReadPeVersionStrings(TStream& file, const std::vector<std::string>& names,
                          std::vector<std::pair<std::string, std::string>>& values) {
    // Asks the system directly, not UserLanguageID; a caller that wants another language passes it
    // to the overload below.
    return ReadPeVersionStrings(file, names, values, GetUserDefaultLangID());
}

bool ReadPeVersionStrings(TStream& file, const std::vector<std::string>& names,
                          std::vector<std::pair<std::string, std::string>>& values, uint16_t userLanguage) {
    values.clear();
    const std::vector<uint8_t> block = ReadVersionBlock(file, userLanguage);
    const auto root = ParseNode(block, 0, block.size());
    if (!root) return false;

    const auto varInfo = FindChild(block, *root, "VarFileInfo");
    if (!varInfo) return false;
    const auto translation = FindChild(block, *varInfo, "Translation");
    if (!translation || translation->valueLength < 4 || translation->value + 4 > translation->end) return false;
    char table[9];
    // The bytes 07 04 B0 04 give "040704B0", the key of the matching string table. Further pairs
    // are not tried.
    std::snprintf(table, sizeof table, "%04X%04X", U16(block, translation->value), U16(block, translation->value + 2));

    const auto stringInfo = FindChild(block, *root, "StringFileInfo");
    const auto strings = stringInfo ? FindChild(block, *stringInfo, table) : std::nullopt;
    // A block with a translation but no such table still counts as read: the result is true and
    // values stays empty.
    if (!strings) return true;
    for (const std::string& name : names) {
        // A name that the table lacks is skipped, so values may be shorter than names but keeps
        // their order.
        if (const auto s = FindChild(block, *strings, name)) values.emplace_back(name, NodeText(block, *s));
    }
    return true;
}

bool ReadVersionStrings(const std::string& fileName, const std::vector<std::string>& names,
                        std::vector<std::pair<std::string, std::string>>& values) {
    // Cleared before the file is opened, so a failed open leaves no earlier values behind.
    values.clear();
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        return ReadPeVersionStrings(file, names, values);
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace platform
