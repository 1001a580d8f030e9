// Names that Windows does not take as they are: a reserved device name (with any
// extension) opens the device, and a trailing dot or space is dropped, so that the
// name reaches something other than a file of that name. The writer refuses to store
// such names; the extractor on Windows refuses to extract them.
#pragma once

#include <string>

// True for CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$ in any
// case, alone or with an extension ("nul.txt", "Com1.tar.gz"), spaces before the
// extension included.
bool IsReservedDeviceName(const std::string& component);

// Which rule of Windows a name breaks.
enum class TAlteredName { None, EndsInDotOrSpace, ReservedDevice };

struct TAlteredNamePart {
    TAlteredName Kind = TAlteredName::None;
    std::string Part;  // the name or part of a name that breaks it
};

TAlteredName AlteredNameKind(const std::string& component);

// The first part of a stored name, its folders included, that Windows would not take
// as it is; '\' and '/' both separate, as on Windows.
TAlteredNamePart FindAlteredStoredName(const std::string& storedName);

// Why Windows would not take this one file or folder name as it is, or "" when it
// would. "." and ".." are left to the callers: they are no names but steps.
std::string AlteredNameReason(const std::string& component);

