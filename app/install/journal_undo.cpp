// Undoing a journal's steps, and the clean-up after a commit. Every file is opened
// without following a link and acted on through that handle, and only when it is
// still the file the step made or kept (the same file, size and time): anything
// else stays where it is and is named.
#include <windows.h>

#include <map>

#include "app/install/file_by_handle.h"
#include "app/install/registration.h"
#include "app/install/system_error_text.h"
#include "app/install/transaction.h"

namespace {

// The length test keeps a drive's root whole: "C:\" has three characters and stays, while
// "C:\Apps\" becomes "C:\Apps". At most one backslash goes.
std::string WithoutTrailingBackslash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

// Gives the part before the last backslash, without it: "C:\Apps\a.dll" gives "C:\Apps". A path
// with no backslash gives an empty string.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folder the run's checks start from: the target or the group, whichever the
// path lies in; the path itself for a folder above them.
std::string RootOf(const std::string& path, const TJournal& journal) {
    if (!journal.Target.empty() && IsAtOrBelow(path, journal.Target)) return WithoutTrailingBackslash(journal.Target);
    if (!journal.Group.empty() && IsAtOrBelow(path, journal.Group)) return WithoutTrailingBackslash(journal.Group);
    return path;
}

// Undoes single records and gathers what it could not do in the caller's list instead of stopping.
// It carries state from one record to the next (putBack_), so one object must serve a whole
// journal, with the records given newest first when undoing.
class TUndo {
public:
    TUndo(const TJournal& journal, std::vector<std::string>& problems) : journal_(journal), problems_(problems) {}

    // A link on the way from the run's folder to path: nothing there is acted on.
    bool Linked(const std::string& path) {
        // Also true when a level cannot be looked at. The problem line is added here, so a caller
        // that gets true just returns.
        if (!LinkOnTheWay(RootOf(path, journal_), path)) return false;
        problems_.push_back(path + ": a link on its way; left as it is");
        return true;
    }

    // The file at path, opened for deletion and renaming, when it is the one
    // identity names; otherwise an invalid handle and, when there is something at
    // path, a line saying it stays.
    TFileHandle Ours(const std::string& path, const TFileIdentity& identity, const std::string& what) {
        // The record is written before its step is taken, so a missing file can mean the step
        // never happened. That leaves nothing to do and is no problem.
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
        // Checking the parent is enough, as OpenPlain itself refuses a path that is a reparse
        // point.
        if (Linked(ParentOf(path))) return {};
        TFileHandle file = OpenPlain(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
        TFileIdentity now;
        // The identity is read through the same handle that is returned, so the file compared is
        // the file acted on. A record whose identity is not known never matches, and its file
        // stays.
        if (file.Valid() && identity.Known && IdentityOf(file.Get(), now)) {
            if (now == identity) return file;
            // The kept copy put back in its place stands for the file it was taken from.
            const auto copy = putBack_.find(path);
            // Example: a run places a.ini, then keeps a copy and rewrites it. The undo first
            // renames the copy back over a.ini, so when the older Placed record comes up, the file
            // there has the copy's identity and not the placed one's. Without this test the
            // installed file would be left behind.
            if (copy != putBack_.end() && now == copy->second) return file;
        }
        problems_.push_back(path + ": " + what + "; left as it is");
        return {};
    }

    void Delete(TFileHandle& file, const std::string& path) {
        if (!DeleteByHandle(file.Get())) problems_.push_back(path + ": " + LastErrorText());
    }

    // Serves both the undo and the clean-up after a commit. It does not go into subfolders: one
    // found here stays, makes the final removal fail and so gets the folder named.
    void RemoveStaging(const std::string& given) {
        const std::string folder = WithoutTrailingBackslash(given);
        if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return;
        if (Linked(folder)) return;
        // The handle is a temporary and closes at the end of this condition, so it does not hold
        // the folder open when the folder is removed below.
        if (!OpenPlain(folder, FILE_READ_ATTRIBUTES, true).Valid()) {
            problems_.push_back(folder + ": not a folder of this installation");
            return;
        }
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                if (name == "." || name == "..") continue;
                const std::string path = folder + "\\" + name;
                // Only plain files: the staging folder holds nothing else of ours.
                TFileHandle file = OpenPlain(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
                // A file that cannot be opened gets no line of its own; it keeps the folder from
                // being removed, and that is reported. The handle closes at the end of each pass,
                // which a deletion needs before the name leaves the folder.
                if (file.Valid()) Delete(file, path);
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
        if (!RemoveDirectoryA(folder.c_str())) problems_.push_back(folder + ": " + LastErrorText());
    }

    // A run cut short while the engine wrote a new file into a folder the run made
    // leaves that file under the engine's own name for it ("~" and eight hexadecimal
    // digits, ".tmp"): the folder holds nothing else of anyone's, so such plain files
    // go with it.
    void RemoveUnfinished(const std::string& folder) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((folder + "\\~*.tmp").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return;
        do {
            const std::string name = data.cFileName;
            // The pattern also lets through names such as "~setup.tmp", so the exact shape is
            // checked: 1 + 8 + 4 = 13 characters. In "~0012ab3f.tmp" the first character after the
            // tilde that is no lower-case hexadecimal digit is the dot at 9; in "~0012AB3F.tmp" it
            // is the "A" at 5, and the file is skipped.
            if (name.size() != 13 || name.compare(9, 4, ".tmp") != 0 ||
                name.find_first_not_of("0123456789abcdef", 1) != 9)
                continue;
            const std::string path = folder + "\\" + name;
            TFileHandle file = OpenPlain(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
            if (file.Valid()) Delete(file, path);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }

    // Success is not returned: the caller sees a failure only by the problem list having grown, so
    // each branch that gives up on something worth telling must add a line.
    void Undo(const TJournalRecord& record, const std::string& hive) {
        switch (record.Step) {
            case TJournalStep::FolderTimes: {
                if (Linked(record.Path)) return;
                TFileHandle folder = OpenPlain(record.Path, FILE_WRITE_ATTRIBUTES, true);
                if (!folder.Valid()) return;
                FILETIME time;
                // Splits the 64-bit time into halves: 0x01DA000012345678 gives low 0x12345678 and
                // high 0x01DA0000. The null arguments below leave the creation and access times
                // alone.
                time.dwLowDateTime = static_cast<DWORD>(record.Size);
                time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(record.Size) >> 32);
                SetFileTime(folder.Get(), nullptr, nullptr, &time);
                return;
            }
            case TJournalStep::CopyKept: {
                TFileHandle copy = Ours(record.Backup, record.Identity, "not the copy this installation kept");
                if (!copy.Valid()) return;
                const DWORD now = GetFileAttributesA(record.Path.c_str());
                if (now != INVALID_FILE_ATTRIBUTES) {
                    // Makes sure that a plain file, not a folder or a link, is about to be
                    // replaced. The handle closes with this block, before the rename, which an
                    // open handle on the replaced file could make fail.
                    TFileHandle current = OpenPlain(record.Path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
                    if (!current.Valid()) {
                        problems_.push_back(record.Path + ": not a file; its earlier content is in " + record.Backup);
                        return;
                    }
                    if (now & FILE_ATTRIBUTE_READONLY) {
                        FILE_BASIC_INFO basic{};
                        // A read-only file cannot be replaced by the rename. FILE_ATTRIBUTE_NORMAL
                        // keeps the value from becoming zero, which the system takes as "leave the
                        // attributes unchanged": 0x01 alone becomes 0x80. The zeroed times in the
                        // structure are left unchanged for the same reason.
                        basic.FileAttributes = (now & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) | FILE_ATTRIBUTE_NORMAL;
                        SetFileInformationByHandle(current.Get(), FileBasicInfo, &basic, sizeof basic);
                    }
                }
                if (!RenameByHandle(copy.Get(), record.Path, true)) {
                    problems_.push_back(record.Path + ": " + LastErrorText() + "; its earlier content is in " +
                                        record.Backup);
                    return;
                }
                // A rename keeps the file's index, size and last-write time, so the copy's
                // identity now holds for this path. Ours needs it for older records of the same
                // file.
                putBack_[record.Path] = record.Identity;
                return;
            }
            case TJournalStep::Written: {
                if (GetFileAttributesA(record.Path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
                // When the run stopped before the identity line was written, the file cannot be
                // told from someone else's and is left and named.
                TFileHandle file = Ours(record.Path, record.Identity, "not known to be the file this installation made");
                if (file.Valid()) Delete(file, record.Path);
                return;
            }
            case TJournalStep::Placed: {
                TFileHandle file = Ours(record.Path, record.Identity, "changed since it was installed");
                if (file.Valid()) Delete(file, record.Path);
                return;
            }
            case TJournalStep::SetAside: {
                TFileHandle backup = Ours(record.Backup, record.Identity, "not the file this installation set aside");
                if (!backup.Valid()) return;
                // A newer Placed record for the same path has been undone by now. If its file was
                // kept because it had changed, it still stands here, and the earlier file stays
                // under its backup name rather than overwrite it.
                if (GetFileAttributesA(record.Path.c_str()) != INVALID_FILE_ATTRIBUTES) {
                    problems_.push_back(record.Path + ": in the way of the earlier file, which is in " + record.Backup);
                    return;
                }
                // A rename keeps the dates and attributes.
                if (!RenameByHandle(backup.Get(), record.Path, false))
                    problems_.push_back(record.Path + ": " + LastErrorText() + "; the earlier file is in " +
                                        record.Backup);
                return;
            }
            case TJournalStep::StagingMade:
                RemoveStaging(record.Path);
                return;
            case TJournalStep::FolderMade: {
                const std::string folder = WithoutTrailingBackslash(record.Path);
                if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return;
                if (Linked(folder)) return;
                // Must come before the removal, which works only on an empty folder.
                RemoveUnfinished(folder);
                if (!RemoveDirectoryA(folder.c_str())) problems_.push_back(folder + ": not empty; left in place");
                return;
            }
            case TJournalStep::RegistryValue: {
                std::string error;
                if (!RestoreRegistryValue(hive, record.Path, record.Size, record.Backup, error))
                    problems_.push_back(hive + "\\" + kUninstallKey + ", " + record.Path + ": " + error);
                return;
            }
            case TJournalStep::RegistryKey: {
                std::string error;
                // Size 1 means the key was there before the run, so it stays and only its values
                // are given back.
                if (record.Size == 0 && !RemoveRegistrationKey(hive, error))
                    problems_.push_back(hive + "\\" + kUninstallKey + ": " + error);
                return;
            }
            case TJournalStep::Committed:
                return;
        }
    }

private:
    // The paths where a kept copy was put back, with that copy's identity; filled by CopyKept and
    // read by Ours.
    std::map<std::string, TFileIdentity> putBack_;
    const TJournal& journal_;
    std::vector<std::string>& problems_;
};

std::string Described(const TJournalRecord& record) {
    switch (record.Step) {
        case TJournalStep::FolderMade: return "folder removed: " + record.Path;
        case TJournalStep::StagingMade: return "folder of new files removed: " + record.Path;
        case TJournalStep::SetAside: return "earlier file put back: " + record.Path;
        case TJournalStep::Placed: return "installed file removed: " + record.Path;
        case TJournalStep::Written: return "written file removed: " + record.Path;
        case TJournalStep::CopyKept: return "earlier content put back: " + record.Path;
        case TJournalStep::FolderTimes: return "folder date put back: " + record.Path;
        case TJournalStep::RegistryKey: return "registration removed or kept as it was";
        case TJournalStep::RegistryValue: return "registration value put back: " + record.Path;
        case TJournalStep::Committed: return {};
    }
    return {};
}

}  // namespace

// Goes on after a failure, so one file that must stay does not keep the rest from being undone. An
// empty result means no problem was met; step may be empty.
std::vector<std::string> UndoJournal(const TJournal& journal, const std::function<void(const std::string&)>& step) {
    std::vector<std::string> problems;
    std::string hive;
    // Found beforehand, because going backwards a value's record can come up before the key's
    // record that names the hive.
    for (const TJournalRecord& record : journal.Records)
        if (record.Step == TJournalStep::RegistryKey) hive = record.Path;
    TUndo undo(journal, problems);
    // Newest first: a new file goes before the file it replaced returns, and a folder's contents
    // go before the folder.
    for (auto record = journal.Records.rbegin(); record != journal.Records.rend(); ++record) {
        const size_t before = problems.size();
        undo.Undo(*record, hive);
        if (step && problems.size() == before) step(Described(*record));
    }
    return problems;
}

// Does not look at Committed itself, so the caller must: on an unfinished run this would delete
// the backups an undo needs.
std::vector<std::string> CleanUpJournal(const TJournal& journal) {
    std::vector<std::string> problems;
    TUndo undo(journal, problems);
    for (const TJournalRecord& record : journal.Records) {
        switch (record.Step) {
            case TJournalStep::SetAside:
            case TJournalStep::CopyKept: {
                TFileHandle backup = undo.Ours(record.Backup, record.Identity, "not the file this installation kept");
                if (backup.Valid()) undo.Delete(backup, record.Backup);
                break;
            }
            case TJournalStep::StagingMade:
                undo.RemoveStaging(record.Path);
                break;
            // The other steps made what the installation is meant to leave, so they stay.
            default:
                break;
        }
    }
    return problems;
}
