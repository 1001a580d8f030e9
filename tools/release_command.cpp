// archiver release FOLDER : turns a folder release (setup.exe, install.ini and the
// archive the script names) into what a publisher hands out and signs: by default
// one file, "Varnel HTML Editor Setup.exe", the wizard with the script and the
// archive behind its image; with --folder the folder's own setup.exe. Either way
// the wizard is stamped with the SHA-256 digest of everything a run of it reads,
// so that its signature covers what it installs.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/install_script.h"
#include "archiver/release_stamp.h"
#include "archiver/support/paths.h"
#include "archiver/writer_segment_names.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "tools/cli.h"
#include "tools/commands.h"
#include "tools/reader_setup.h"

namespace {

const std::string kReleaseHelp = std::string(
    "Usage: archiver release FOLDER [OPTIONS]\n"
    "\n"
    "FOLDER is a folder release of the Varnel HTML Editor: setup.exe, install.ini and\n"
    "the archive that line 6 of the script names (with its segments when split). The\n"
    "archive must deliver uninstal.log. The wizard is stamped with the SHA-256 digest\n"
    "of the script and of every segment: a stamped wizard installs nothing that\n"
    "differs from what it was stamped with. Sign what this writes afterwards.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  the single-file installer to write (default\n"
    "                     \"Varnel HTML Editor Setup.exe\"): the wizard with the\n"
    "                     script and the archive inside it\n"
    "  --folder           stamp FOLDER\\setup.exe in place instead: the release stays\n"
    "                     a folder (split archives must)\n"
    "  --setup FILE       the wizard to start from (default FOLDER\\setup.exe)\n") +
    kReaderOptionsHelp + kCodePageHelp +
    "  -h, --help         show this text\n"
    "\n"
    "Exit codes: 0 written, 1 refused or failed (nothing is written), 2 bad usage.\n";

// A bare name that is not joined to FOLDER, unlike the setup.exe that --folder writes.
constexpr char kDefaultOutput[] = "Varnel HTML Editor Setup.exe";
// Written only here; the wizard reads the block by its resource name.
constexpr char kMarker[kReleaseStampMarkerSize] = "Varnel release stamp, v1";

[[noreturn]] void Refuse(const std::string& reason) { throw Exception(reason); }

// Returns the file as bytes; an empty file gives an empty vector. The stream counts in 32-bit
// signed numbers, so a large file is read in pieces of at most 1 GiB: 2.5 GiB takes three reads.
std::vector<uint8_t> ReadWhole(const std::string& path) {
    TFileStream in(path, fmOpenRead | fmShareDenyWrite);
    std::vector<uint8_t> bytes(static_cast<size_t>(in.Size()));
    size_t done = 0;
    while (done < bytes.size()) {
        const int32_t chunk = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, 1 << 30));
        in.ReadBuffer(bytes.data() + done, chunk);
        done += static_cast<size_t>(chunk);
    }
    return bytes;
}

// The digest of a whole file, read in pieces: archives may be larger than memory.
TReleaseItem DigestOfFile(const std::string& path) {
    TFileStream in(path, fmOpenRead | fmShareDenyWrite);
    TSha256 sha;
    std::vector<uint8_t> buffer(1 << 20);
    TReleaseItem item;
    for (;;) {
        const int32_t got = in.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (got <= 0) break;
        sha.Update(buffer.data(), static_cast<size_t>(got));
        item.Length += static_cast<uint64_t>(got);
    }
    // The loop above ends on an error as well as at the end of the file. Comparing the count with
    // the size keeps a partial digest out of the stamp.
    if (static_cast<int64_t>(item.Length) != in.Size()) Refuse("Cannot read all of " + DisplayPath(path));
    item.Digest = sha.Finish();
    return item;
}

// Reads a little-endian number: the bytes 50 45 00 00 give 0x00004550. An offset too near the end
// of the file is refused, so a truncated header ends in a message.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) Refuse("The wizard is not a Windows executable");
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The counterpart of U32, lowest byte first, but without a range check: the four bytes from at on
// must exist.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A reserved version string of the wizard: a run of UTF-16 decimal digits after the
// name, filled in digit for digit so that the resource keeps its layout.
struct TDigitField {
    // Byte index of the first digit.
    size_t Offset = 0;
    // Counted in digits, not bytes; each digit takes two bytes, so a field of 10 covers 20.
    size_t Width = 0;
};

// Returns each place where the name is followed by digits. The search runs over raw bytes instead
// of walking the resource tree, so the name is first spelled out as UTF-16, low byte first.
std::vector<TDigitField> FindDigitFields(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::vector<uint8_t> key;
    for (char c : name) {
        key.push_back(static_cast<uint8_t>(c));
        key.push_back(0);
    }
    // The terminating zero is part of the key, so a longer name that merely starts with this one
    // does not match.
    key.insert(key.end(), {0, 0});
    std::vector<TDigitField> fields;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), key.begin(), key.end())) != bytes.end(); ++at) {
        size_t p = static_cast<size_t>(at - bytes.begin()) + key.size();
        // Version resources align a value to four bytes. A six-byte header, eleven letters and the
        // terminator make 30 bytes, so one more zero unit comes before the digits.
        if (p + 1 < bytes.size() && bytes[p] == 0 && bytes[p + 1] == 0) p += 2;
        size_t width = 0;
        while (p + 2 * width + 1 < bytes.size() && bytes[p + 2 * width] >= '0' && bytes[p + 2 * width] <= '9' &&
               bytes[p + 2 * width + 1] == 0)
            ++width;
        // The name without digits behind it is not a field to fill in and is passed over.
        if (width > 0) fields.push_back({p, width});
    }
    return fields;
}

uint64_t FieldValue(const std::vector<uint8_t>& bytes, const TDigitField& field) {
    uint64_t value = 0;
    for (size_t i = 0; i < field.Width; ++i) value = value * 10 + static_cast<uint64_t>(bytes[field.Offset + 2 * i] - '0');
    return value;
}

// Writes value right-aligned with leading zeros: 12345 in a field of ten digits becomes
// 0000012345. The file's length and the offsets behind the field stay as they are, which is why a
// number that needs more digits is refused.
void SetField(std::vector<uint8_t>& bytes, const TDigitField& field, uint64_t value, const char* name) {
    std::string digits = std::to_string(value);
    if (digits.size() > field.Width) Refuse(std::string("The wizard reserves too few digits for ") + name);
    digits.insert(0, field.Width - digits.size(), '0');
    // Only the low byte of each character is written; the high byte is zero already, as
    // FindDigitFields required.
    for (size_t i = 0; i < field.Width; ++i) bytes[field.Offset + 2 * i] = static_cast<uint8_t>(digits[i]);
}

// The wizard as it left the build: a signature it carries is taken off (stamping
// changes what it signed), and so is what an earlier single-file release put
// behind its image.
class TWizardImage {
public:
    explicit TWizardImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        // 0x40 bytes is the length of the DOS header, whose last field, at 0x3C, holds the offset
        // of the PE header.
        if (bytes_.size() < 0x40 || bytes_[0] != 'M' || bytes_[1] != 'Z') Refuse("The wizard is not a Windows executable");
        const size_t pe = U32(bytes_, 0x3C);
        if (U32(bytes_, pe) != 0x00004550) Refuse("The wizard is not a Windows executable");
        // Skips the four-byte PE signature and the 20-byte COFF header.
        const size_t optional = pe + 24;
        const uint32_t magic = U32(bytes_, optional) & 0xFFFF;
        // The data directories start at 112 in a 64-bit image (magic 0x20B) and at 96 in a 32-bit
        // one.
        const size_t directories = optional + (magic == 0x20B ? 112 : 96);
        // Entry 4, at eight bytes an entry, is the certificate table: 144 bytes into the optional
        // header of a 64-bit image.
        const size_t security = directories + 4 * 8;
        const uint32_t certificates = U32(bytes_, security);
        const uint32_t certificatesSize = U32(bytes_, security + 4);
        if (certificates != 0) {
            // Unlike other directories, this one holds a file offset. A table at 0x80000 of 0x2000
            // bytes needs a file of exactly 0x82000, or cutting at its start would take other data
            // along. The sum is made in 64 bits so that it cannot wrap.
            if (static_cast<uint64_t>(certificates) + certificatesSize != bytes_.size())
                Refuse("The wizard's signature is not at the end of its file");
            bytes_.resize(certificates);
            // Without this the header would still point at a signature that has been cut off.
            PutU32(bytes_, security, 0);
            PutU32(bytes_, security + 4, 0);
        }
        codeSize_ = FindDigitFields(bytes_, "SFXCodeSize");
        tagSize_ = FindDigitFields(bytes_, "TagInfoSize");
        if (codeSize_.empty() || tagSize_.empty())
            Refuse("The wizard does not reserve the version strings SFXCodeSize and TagInfoSize: it is not a "
                   "setup.exe of this kit");
        // SetSizes puts the same number into each field, so the first one speaks for all. Zero
        // means nothing was appended; 500000 in a file of 900000 bytes cuts it back to the first
        // 500000.
        const uint64_t earlier = FieldValue(bytes_, codeSize_.front());
        if (earlier > 0 && earlier <= bytes_.size()) bytes_.resize(earlier);
        // A folder release keeps these zeros; a single-file release sets the real sizes later.
        SetSizes(0, 0);

        // Compares the whole array, including the zero bytes after the text. The marker must occur
        // exactly once, as a second one would leave the place in doubt, and a complete stamp must
        // fit behind its start.
        const auto at = std::search(bytes_.begin(), bytes_.end(), std::begin(kMarker), std::end(kMarker));
        if (at == bytes_.end() ||
            std::search(at + 1, bytes_.end(), std::begin(kMarker), std::end(kMarker)) != bytes_.end() ||
            static_cast<size_t>(bytes_.end() - at) < kReleaseStampSize)
            Refuse("The wizard has no place for the release stamp: it is not a setup.exe of this kit");
        stamp_ = static_cast<size_t>(at - bytes_.begin());
    }

    size_t Size() const { return bytes_.size(); }
    // Changes digits only, never the length, so Size() and stamp_ stay valid afterwards.
    void SetSizes(uint64_t code, uint64_t tag) {
        for (const auto& field : codeSize_) SetField(bytes_, field, code, "SFXCodeSize");
        for (const auto& field : tagSize_) SetField(bytes_, field, tag, "TagInfoSize");
    }
    void Stamp(const TReleaseStamp& stamp) { FormatReleaseStamp(stamp, bytes_.data() + stamp_, kReleaseStampSize); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<TDigitField> codeSize_;
    std::vector<TDigitField> tagSize_;
    // Byte offset of the marker in bytes_. It is taken after the last cut in the constructor, and
    // nothing resizes bytes_ later.
    size_t stamp_ = 0;
};

void WriteAll(TStream& out, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int32_t chunk = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, 1 << 30));
        out.WriteBuffer(bytes.data() + done, chunk);
        done += static_cast<size_t>(chunk);
    }
}

// A read that ends early is not noticed here; RunRelease compares the size of the output
// afterwards.
void CopyInto(TStream& out, const std::string& path) {
    TFileStream in(path, fmOpenRead | fmShareDenyWrite);
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        const int32_t got = in.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (got <= 0) break;
        out.WriteBuffer(buffer.data(), got);
    }
}

// Written beside its place and renamed into it once complete: a failure leaves the
// old file, or none, never half of one.
template <class Fill>
void WriteReplacing(const std::string& path, Fill&& fill) {
    // Beside the target, so that the final step is a rename within one folder and not a copy.
    const std::string temporary = path + ".partial";
    platform::DeleteFile(temporary);
    try {
        // The stream is local to the try block, so it is closed before the file is renamed, or
        // deleted by the handler.
        TFileStream out(temporary, fmCreateNew);
        fill(out);
    } catch (...) {
        platform::DeleteFile(temporary);
        throw;
    }
    if (platform::FileExists(path) && !platform::DeleteFile(path)) {
        platform::DeleteFile(temporary);
        Refuse("Cannot replace " + DisplayPath(path));
    }
    if (!platform::RenameFile(temporary, path)) {
        platform::DeleteFile(temporary);
        Refuse("Cannot write " + DisplayPath(path));
    }
}

// Ignores case but compares the whole name: UNINSTAL.LOG matches, while a name with a folder in
// front does not.
bool IsUninstallLog(const std::string& name) {
    static const char kName[] = "uninstal.log";
    if (name.size() != sizeof kName - 1) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kName[i]) return false;
    return true;
}

}  // namespace

// Works in stages: check the script, list the archive, take digests, stamp the wizard in memory,
// and only then write. A refusal in the earlier stages therefore leaves the disk as it was.
int RunRelease(const TCommandArgs& args) {
    for (const auto& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kReleaseHelp.c_str(), stdout);
            return kExitSuccess;
        }
    }
    // The archive is opened through TReaderSession, so its key options are accepted here too.
    std::set<std::string> values = kReaderValueOptions;
    values.insert({"-o", "--output", "--setup"});
    std::set<std::string> flags = kReaderFlagOptions;
    flags.insert("--folder");
    TParsedArgs parsed = ParseCommandLine(args, values, flags);
    if (parsed.Positional.size() != 1) throw EUsage("give the folder of the release");
    if (parsed.Has("-o") && parsed.Has("--output")) throw EUsage("give -o or --output, not both");
    const bool folderRelease = parsed.Has("--folder");
    if (folderRelease && (parsed.Has("-o") || parsed.Has("--output")))
        throw EUsage("--folder stamps the folder's setup.exe: it takes no --output");

    const std::string folder = AppendTrailingBackslash(EnginePath(parsed.Positional[0]));
    const std::string scriptPath = folder + "install.ini";
    const std::string setupPath = parsed.Values.count("--setup") ? EnginePath(parsed.Values["--setup"]) : folder + "setup.exe";
    if (!platform::FileExists(scriptPath)) Refuse("There is no install.ini in " + DisplayPath(folder));
    // These bytes are kept: they are parsed now and written into a single-file installer later.
    const std::vector<uint8_t> script = ReadWhole(scriptPath);
    const TInstallScript parsedScript =
        ParseInstallScript(std::string_view(reinterpret_cast<const char*>(script.data()), script.size()));
    if (!parsedScript.FailedSeparatorLines.empty())
        Refuse("Line " + std::to_string(parsedScript.FailedSeparatorLines.front()) + " of " + DisplayPath(scriptPath) +
               " is not the separator $$$*$$$ (the script needs CR LF line ends)");
    if (!parsedScript.Complete) Refuse("A button line of " + DisplayPath(scriptPath) + " holds neither TRUE nor FALSE");
    if (parsedScript.ArchiveFileName.empty()) Refuse("Line 6 of " + DisplayPath(scriptPath) + " names no archive");
    const std::string archivePath = folder + parsedScript.ArchiveFileName;
    if (!platform::FileExists(archivePath)) Refuse("The archive " + DisplayPath(archivePath) + " that install.ini names is not there");

    // Every entry read as the wizard will, every segment found: what the stamp lists.
    bool hasLog = false;
    int segments = 0;
    {
        // Forced whatever the user gave, so that a missing segment or key is an error here, not a
        // question. The block ends the session, which wipes the key, before the digests are taken.
        parsed.Flags.insert("--no-prompt");
        TReaderSession session(DisplayPath(archivePath), parsed);
        TExtractor& extractor = session.Extractor();
        extractor.OnEnumeration = [&hasLog](TComponent*, const TFileEntry& entry) {
            if ((entry.Flags & efFolder) == 0 && IsUninstallLog(entry.Name)) hasLog = true;
        };
        extractor.EnumerateFiles();
        if ((extractor.Header().Flags & hfLastSegment) == 0) Refuse("The last segment of the archive was not found");
        // After the listing, the extractor's header is that of the last segment, whose number is
        // also the count: 3 for an archive in three segments.
        segments = extractor.Header().SegmentNumber;
        extractor.Close();
    }
    if (!hasLog)
        Refuse("The archive " + DisplayPath(archivePath) +
               " holds no uninstal.log at its top: the wizard writes the target folder into it after copying");
    if (!folderRelease && segments > 1)
        Refuse("The archive is split into " + std::to_string(segments) +
               " segments: a split archive stays a folder release (--folder)");

    // The wizard is read whole and its file closed again, which lets --folder replace the very
    // file it started from.
    TWizardImage wizard(ReadWhole(setupPath));
    TReleaseStamp stamp;
    // The order is fixed: the script first, then the segments. stamp.Items follows it, and both
    // the offsets and the final listing rely on matching indexes.
    std::vector<std::string> names{scriptPath};
    for (int k = 1; k <= segments; ++k)
        names.push_back(k == 1 ? archivePath : WriterSegmentName(archivePath, static_cast<uint16_t>(k)));
    for (const std::string& name : names) stamp.Items.push_back(DigestOfFile(name));
    if (stamp.Items.front().Length != script.size()) Refuse(DisplayPath(scriptPath) + " changed while it was read");

    std::string output;
    if (folderRelease) {
        stamp.Kind = TReleaseKind::Folder;
        wizard.Stamp(stamp);
        output = folder + "setup.exe";
        WriteReplacing(output, [&](TStream& out) { WriteAll(out, wizard.Bytes()); });
    } else {
        stamp.Kind = TReleaseKind::SingleFile;
        // The installer is wizard, script, archive, with no gaps. A wizard of 500000 bytes and a
        // script of 800 put the script at 500000 and the archive at 500800.
        const uint64_t code = wizard.Size();
        stamp.Items[0].Offset = code;
        stamp.Items[1].Offset = code + stamp.Items[0].Length;
        wizard.SetSizes(code, stamp.Items[0].Length);
        wizard.Stamp(stamp);
        output = parsed.Values.count("-o") ? parsed.Values["-o"]
                 : parsed.Values.count("--output") ? parsed.Values["--output"] : kDefaultOutput;
        output = EnginePath(output);
        WriteReplacing(output, [&](TStream& out) {
            WriteAll(out, wizard.Bytes());
            WriteAll(out, script);
            CopyInto(out, archivePath);
            // Raised inside the fill step, so WriteReplacing deletes the partial file and an
            // existing installer stays untouched.
            if (out.Size() != static_cast<int64_t>(stamp.Items[1].Offset + stamp.Items[1].Length))
                Refuse("The archive changed while it was copied");
        });
    }
    std::printf("%s: %s release, stamped with the digests of\n", Shown(DisplayPath(output)).c_str(),
                folderRelease ? "folder" : "single-file");
    for (size_t i = 0; i < names.size(); ++i)
        std::printf("  %s  %s\n", TSha256::Hex(stamp.Items[i].Digest).c_str(), Shown(DisplayPath(names[i])).c_str());
    std::printf("Sign it now (packaging/sign.sh or signtool): any later change breaks the signature.\n");
    return kExitSuccess;
}
