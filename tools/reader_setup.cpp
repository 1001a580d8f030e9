#include "tools/reader_setup.h"

#include <cstdio>

#include "archiver/format.h"
#include "archiver/support/encoding.h"
#include "archiver/support/files.h"
#include "archiver/support/paths.h"
#include "crypto/secure_wipe.h"
#include "platform/files.h"
#include "platform/source_node.h"
#include "platform/system.h"

const char* const kReaderOptionsHelp =
    "  --key-file F       the key is the first line of F\n"
    "  --key TEXT         the key is TEXT (visible to other users: prefer --key-file)\n"
    "  --no-prompt        a missing segment or key is an error naming what is\n"
    "                     missing, instead of a question on the terminal\n";

namespace {

// No key was given and nobody can type one.
class EKeyNeeded : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EKeyNeeded"; }
};

[[noreturn]] void MissingSegment(const std::string& what) {
    throw Exception("Cannot find " + what);
}

// The archive as the user named it is a file that can be read; otherwise the engine
// would say only that it "can not create an archive", or nothing about the file.
void CheckArchiveFile(const std::string& path) {
    const std::string shown = DisplayPath(path);
    const platform::TSourceNode node = platform::InspectSource(path);
    std::string reason;
    if (node.Kind == platform::TNodeKind::Missing)
        reason = node.IsLink ? "it is a link to " + node.LinkTarget + ", which cannot be followed: " + node.Reason
                             : node.Reason;
    else if (node.Kind == platform::TNodeKind::Folder)
        reason = "it is a folder";
    else if (node.Kind == platform::TNodeKind::Special)
        reason = "it is not a regular file but a FIFO, socket or device";
    else
        reason = platform::ReadFailureReason(path);
    if (!reason.empty()) throw Exception("Cannot open the archive " + shown + ": " + reason);
}

bool ReadArchiveHeader(const std::string& path, TArchiveHeader& header) {
    try {
        TFileStream in(path, fmOpenRead | fmShareDenyWrite);
        if (ReadInteger(in) != kArchiveSignature) return false;
        ReadHeaderBody(in, header);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// The user named a later segment of a split archive. Reading starts at the first
// one, which carries a name of its own (the archive's, not BASE-001.mmm): it is the
// file beside it with the same base name and archive id that says it is segment 1.
std::string FirstSegmentOf(const std::string& path, const TArchiveHeader& later) {
    std::string base = ExtractFileName(path);
    base.resize(base.size() - ExtractFileExt(base).size());
    size_t digits = base.size();
    while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9') --digits;
    if (digits > 0 && digits < base.size() && base[digits - 1] == '-') base.resize(digits - 1);
    const std::string folder = AppendTrailingBackslash(ExtractFilePath(path));
    platform::FileSearch search(folder + base + ".*", faAnyFile);
    platform::TSearchRec found;
    while (search.Next(found)) {
        if ((found.Attr & faDirectory) != 0) continue;
        TArchiveHeader header;
        const std::string candidate = folder + found.Name;
        if (ReadArchiveHeader(candidate, header) && header.SegmentNumber == 1 && header.ArchiveId == later.ArchiveId)
            return candidate;
    }
    throw Exception(DisplayPath(path) + " is segment " + std::to_string(later.SegmentNumber) +
                    " of a split archive, which is read from its first segment: name that one (" +
                    DisplayPath(folder + base) + " with the archive's own extension, such as .arc)");
}

}  // namespace

TReaderSession::TReaderSession(const std::string& archiveArgument, TParsedArgs& parsed)
    : sfx_(std::make_unique<TCustomSFXGenerator>(nullptr)), extractor_(TArchiverRoot::Create<TExtractor>(nullptr)) {
    if (parsed.Has("--key") && parsed.Has("--key-file")) throw EUsage("give either --key or --key-file, not both");
    if (parsed.Values.count("--key")) {
        key_ = parsed.Values["--key"];
        crypto::SecureWipe(parsed.Values["--key"]);
    } else if (parsed.Values.count("--key-file")) {
        key_ = ReadKeyFile(parsed.Values["--key-file"]);
    }
    std::string archive = EnginePath(archiveArgument);
    CheckArchiveFile(archive);
    TArchiveHeader header;
    if (ReadArchiveHeader(archive, header) && header.SegmentNumber > 1) {
        archive = FirstSegmentOf(archive, header);
        std::fprintf(stderr, "Reading the split archive from its first segment, %s\n",
                     Shown(DisplayPath(archive)).c_str());
    }

    TExtractor& x = *extractor_;
    // The engine's messages put names into the catalogue's texts. Where the two code
    // pages differ, no terminal could show both; English texts are plain ASCII.
    if (x.Messages()->CodePage() != platform::AnsiCodePage()) x.Messages()->ChangeLanguage(lgEnglish);
    x.SetSFXGenerator(sfx_.get());
    x.SetFileName(archive);
    const bool noPrompt = parsed.Has("--no-prompt") || !IsTerminal(0) || !IsTerminal(2);
    if (!key_.empty()) {
        x.OnRequestCryptKey = [this](TComponent*, std::string& key) { key = key_; };
    } else if (noPrompt) {
        // Without a terminal the question would be cancelled, and the run would end
        // without a word.
        x.OnRequestCryptKey = [&x](TComponent*, std::string&) {
            throw EKeyNeeded("The archive " + DisplayPath(x.FileName()) +
                             " is enciphered: give its key with --key-file F (or --key TEXT)");
        };
    }

    // Without a terminal nobody could answer; say which file was missing instead.
    if (noPrompt) {
        x.OnLocateSegment = [](TComponent*, int32_t segment, std::string& fileName) {
            MissingSegment("segment " + std::to_string(segment) + " of the archive: " + DisplayPath(fileName));
        };
        x.OnLocateLastSegment = [](TComponent*, std::string& path) {
            MissingSegment("the last segment of the archive (looked for " + DisplayPath(path) + ")");
        };
        x.OnInsertDisk = [&x](TComponent*, int32_t segment, std::string& drive) {
            MissingSegment("segment " + std::to_string(segment) + " of the archive in drive " + drive + " (" +
                           DisplayPath(x.FileName()) + ")");
        };
        x.OnInsertLastDisk = [](TComponent*, std::string& drive) {
            MissingSegment("the disk with the last segment of the archive in drive " + drive);
        };
    }
}

TReaderSession::~TReaderSession() {
    extractor_.reset();
    crypto::SecureWipe(key_);
}

bool TReaderSession::Fatal(const std::exception& e) {
    if (!dynamic_cast<const EKeyNeeded*>(&e)) return false;
    fatal_ = e.what();
    return true;
}

std::string TReaderSession::FailureText(const std::exception& e) {
    // The platform's read error names no file: here it is always the archive's end.
    if (dynamic_cast<const EReadError*>(&e))
        return "the archive file " + DisplayPath(extractor_->FileName()) +
               " ends before this file's data does (it is cut short)";
    return e.what();
}

void TReaderSession::Run(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const EAbort&) {
        if (!fatal_.empty()) throw Exception(fatal_);
        throw;
    } catch (const EReadError&) {
        const std::string name = DisplayPath(extractor_->FileName());
        const int32_t size = GetFileSizeByName(extractor_->FileName());
        throw Exception("Cannot read the archive " + name + ": " +
                        (size == 0 ? std::string("the file is empty")
                                   : "the file ends early (" + std::to_string(size) +
                                         " bytes): it is cut short, or no archive"));
    }
}
