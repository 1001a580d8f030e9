/*
 * Checks the install script against the release stamp carried in the program's own resources
 * before the script is used. The stamp is parsed once and shared by all the functions here;
 * without one, the check passes and no script is kept. CheckReleaseAtStart installs the refusal
 * handler, reads the script from the executable or from install.ini, compares its digest and
 * stores the bytes. CheckedInstallScript then hands out those stored bytes, so it is of use only
 * after that check has succeeded.
 */
#include "app/install/release_check.h"

#include <windows.h>

#include <stdexcept>

#include "app/executable_folder.h"
#include "app/forms/application.h"
#include "app/forms/message_dialog.h"
#include "app/install/embedded_payload.h"
#include "app/setup_run.h"
#include "archiver/release_stamp.h"

namespace {

// "The installation file does not match the signed release (it was changed or
// damaged): FILE. The installation will not be carried out."
std::string RefusalText(const std::string& file) {
    // The literal is split after \xED because the following d is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    return "Instala\xE8n\xED soubor neodpov\xED" "d\xE1 podepsan\xE9mu vyd\xE1n\xED (byl zm\xECn\xECn nebo po\x9Akozen):\r\n" +
           file + "\r\n\r\nInstalace nebude provedena.";
}

// At most one field is set: both are empty when there is no stamp, and Damage holds the parser's
// reason when parsing failed.
struct TOwnStamp {
    std::optional<TReleaseStamp> Stamp;
    // A stamp that cannot be read is refused, never taken for none.
    std::optional<std::string> Damage;
};

const TOwnStamp& ReadOwnStamp() {
    // A function-local static runs the lambda on first use only and lives until the process ends,
    // so pointers to the stamp handed out by OwnReleaseStamp stay valid.
    static const TOwnStamp own = [] {
        TOwnStamp result;
        HMODULE self = GetModuleHandleA(nullptr);
        HRSRC found = FindResourceA(self, kReleaseStampResource, MAKEINTRESOURCEA(10));
        HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (!bytes) return result;
        try {
            result.Stamp = ParseReleaseStamp(static_cast<const uint8_t*>(bytes), SizeofResource(self, found));
        } catch (const std::exception& e) {
            result.Damage = e.what();
        }
        return result;
    }();
    return own;
}

std::optional<std::string> gScript;

std::string OwnPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        // A result that fills the buffer means the path was cut off, so the buffer is doubled and
        // the call repeated. An empty string means the path could not be had.
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

// count bytes from offset on, read through one handle that lets others read only;
// false when the file cannot be opened or is shorter, or, for a whole file, longer.
bool ReadPart(const std::string& path, uint64_t offset, uint64_t count, bool wholeFile, std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The limit of 2^31 keeps the count within what a DWORD holds. With offset 100 and count 50
    // the file needs at least 150 bytes, and exactly 150 when the whole file is meant.
    bool read = count < (1ull << 31) && GetFileSizeEx(file, &size) &&
                static_cast<uint64_t>(size.QuadPart) >= offset + count &&
                (!wholeFile || static_cast<uint64_t>(size.QuadPart) == offset + count);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (read) read = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
    if (read) bytes.resize(static_cast<size_t>(count));
    for (size_t done = 0; read && done < bytes.size();) {
        DWORD got = 0;
        // ReadFile may deliver less than asked, so the loop goes on from what has arrived; success
        // with zero bytes means the end of the file and counts as failure.
        read = ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) && got > 0;
        done += got;
    }
    CloseHandle(file);
    return read;
}

}  // namespace

const TReleaseStamp* OwnReleaseStamp() {
    const TOwnStamp& own = ReadOwnStamp();
    return own.Stamp ? &*own.Stamp : nullptr;
}

bool CheckReleaseAtStart(TSetupRun& run) {
    const TOwnStamp& own = ReadOwnStamp();
    if (!own.Stamp && !own.Damage) return true;
    SetReleaseStamp(own.Stamp ? &*own.Stamp : nullptr);
    // The handler holds run by reference, so run must outlive every later refusal. An unattended
    // run gets only the note and the exit code, as nobody is there to answer a dialog.
    SetReleaseRefusalHandler([&run](const std::string& file, const std::string& reason) {
        run.Note("The release is refused: " + reason);
        run.SetOutcome(TExitCode::CouldNotStart, reason);
        if (!run.Unattended()) {
            MessageDlg(RefusalText(file), TMsgDlgType::mtError, mbOK);
            Application.Terminate();
        }
    });
    try {
        // The lines below count on this call not returning: with a damaged stamp, own.Stamp is
        // empty and must not be dereferenced.
        if (own.Damage) RefuseRelease(OwnPath(), "the wizard's own release stamp is damaged: " + *own.Damage);
        const TReleaseStamp& stamp = *own.Stamp;
        const TReleaseItem& item = stamp.Items[0];
        const bool single = stamp.Kind == TReleaseKind::SingleFile;
        const std::string path = single ? OwnPath() : ExecutableFolder() + "install.ini";
        run.Note(single ? "Single-file release: install script and archive inside " + path
                        : "Signed folder release: install script " + path);
        std::string bytes;
        // For install.ini the item must cover the whole file, so text appended after the signed
        // part is refused. Inside the executable the script is only one stretch, and other data
        // may follow it.
        if (!ReadPart(path, item.Offset, item.Length, !single, bytes) ||
            TSha256::Of(bytes.data(), bytes.size()) != item.Digest)
            RefuseRelease(path, "the install script \"" + path + "\" is not the one the release was signed with");
        // The very bytes that were hashed are kept, so a later change to the file on disk does not
        // alter the script handed out.
        gScript = std::move(bytes);
        run.Note("Install script checked against the release's digest");
        return true;
    } catch (const EReleaseRefused&) {
        return false;
    }
}

const std::optional<std::string>& CheckedInstallScript() { return gScript; }

// In a single-file release the archive is inside the running program, so the name is that of the
// executable, whatever it has been renamed to; other releases give no name.
std::optional<std::string> EmbeddedArchiveFileName() {
    const TReleaseStamp* stamp = OwnReleaseStamp();
    if (!stamp || stamp->Kind != TReleaseKind::SingleFile) return std::nullopt;
    const std::string path = OwnPath();
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
