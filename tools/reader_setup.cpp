#include "tools/reader_setup.h"

#include "crypto/secure_wipe.h"
#include "platform/system.h"

const char* const kReaderOptionsHelp =
    "  --key-file F       the key is the first line of F\n"
    "  --key TEXT         the key is TEXT (visible to other users: prefer --key-file)\n"
    "  --no-prompt        a missing segment is an error naming the file looked for,\n"
    "                     instead of a question on the terminal\n";

namespace {

[[noreturn]] void MissingSegment(const std::string& what) {
    throw Exception("Cannot find " + what);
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
    TExtractor& x = *extractor_;
    // The engine's messages put names into the catalogue's texts. Where the two code
    // pages differ, no terminal could show both; English texts are plain ASCII.
    if (x.Messages()->CodePage() != platform::AnsiCodePage()) x.Messages()->ChangeLanguage(lgEnglish);
    x.SetSFXGenerator(sfx_.get());
    x.SetFileName(EnginePath(archiveArgument));
    if (!key_.empty()) x.OnRequestCryptKey = [this](TComponent*, std::string& key) { key = key_; };

    // Without a terminal nobody could answer; say which file was missing instead.
    if (parsed.Has("--no-prompt") || !IsTerminal(0) || !IsTerminal(2)) {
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
