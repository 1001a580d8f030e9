// Reads an installation journal from arbitrary bytes. A journal that is refused
// leaves nothing behind to act on; one that is accepted keeps every record that
// names a path below the target folder or the Start-menu group it names (a folder
// made, or a folder's date, may also be one on the way to them), and writes back to
// text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/install/journal_records.h"

namespace {

bool Below(const std::string& path, const TJournal& journal) {
    return IsAtOrBelow(path, journal.Target) || (!journal.Group.empty() && IsAtOrBelow(path, journal.Group));
}

bool Above(const std::string& path, const TJournal& journal) {
    return IsAtOrBelow(journal.Target, path) || (!journal.Group.empty() && IsAtOrBelow(journal.Group, path));
}

void CheckConfined(const TJournal& journal) {
    if (!IsPlainFullPath(journal.Target) || (!journal.Group.empty() && !IsPlainFullPath(journal.Group))) std::abort();
    for (const TJournalRecord& record : journal.Records) {
        switch (record.Step) {
            case TJournalStep::RegistryKey:
            case TJournalStep::RegistryValue:
                continue;
            case TJournalStep::Committed:
                std::abort();
            case TJournalStep::FolderMade:
            case TJournalStep::FolderTimes:
                if (!IsPlainFullPath(record.Path) || !(Below(record.Path, journal) || Above(record.Path, journal)))
                    std::abort();
                continue;
            default:
                if (!IsPlainFullPath(record.Path) || !Below(record.Path, journal) || Above(record.Path, journal))
                    std::abort();
                // A backup or copy lies beside its file, in the same folder.
                if (!record.Backup.empty() &&
                    (!IsPlainFullPath(record.Backup) || record.Backup.compare(0, record.Path.size(), record.Path) != 0 ||
                     record.Backup.find('\\', record.Path.size()) != std::string::npos))
                    std::abort();
        }
    }
}

std::string Text(const TJournal& journal) {
    std::string text = JournalHeaderLine(journal.Tag, journal.Target, journal.Group);
    for (const TJournalRecord& record : journal.Records) {
        TJournalRecord line = record;
        if (record.Step == TJournalStep::Written) line.Identity = {};
        text += JournalRecordLine(line);
        if (record.Step == TJournalStep::Written && record.Identity.Known)
            text += JournalIdentityLine(record.Path, record.Identity);
    }
    if (journal.Committed) text += JournalRecordLine({TJournalStep::Committed, {}, {}, 0, {}});
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TJournal journal;
    std::string reason;
    if (!ParseJournal(text, journal, reason)) {
        if (reason.empty() || !journal.Records.empty() || journal.Committed) std::abort();
        return 0;
    }
    CheckConfined(journal);
    TJournal again;
    if (!ParseJournal(Text(journal), again, reason)) std::abort();
    if (again.Tag != journal.Tag || again.Target != journal.Target || again.Group != journal.Group ||
        again.Records != journal.Records || again.Committed != journal.Committed)
        std::abort();
    return 0;
}
