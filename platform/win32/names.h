// Names between the program's code page and the system. The wizard's names are in the
// system's ANSI code page and go to the ANSI functions, as they always have. The tool
// chooses the code page of its names (SetAnsiCodePage), which need not be the
// system's: from then on every name goes to the wide functions through UTF-16, and a
// name the system hands back that the code page cannot spell is said to be so, where
// the ANSI functions would hand out a look-alike letter or '?' in its place.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/win32/handle.h"

namespace platform::win32 {

// Whether names go to the wide functions: a code page was chosen.
bool WideNames();

// The name in UTF-16 from the code page of names; false when a byte stands for no
// character there.
bool ToWide(const std::string& name, std::wstring& wide);

// A text the system gave in UTF-16 in the code page of names; false when a character
// has no place there, out then holding '?' in its place (for messages only).
bool FromWide(const wchar_t* text, size_t size, std::string& out);
inline bool FromWide(const std::wstring& text, std::string& out) { return FromWide(text.data(), text.size(), out); }

// The file functions that take a name, each through its ANSI or its wide form. A name
// that cannot go to the system fails with ERROR_INVALID_NAME.
HANDLE OpenNamed(const std::string& name, DWORD access, DWORD sharing, DWORD disposition, DWORD flags);
DWORD AttributesOf(const std::string& name);  // INVALID_FILE_ATTRIBUTES on failure
bool AttributeDataOf(const std::string& name, WIN32_FILE_ATTRIBUTE_DATA& data);
bool SetAttributesOf(const std::string& name, DWORD attributes);
bool MakeFolder(const std::string& name);
bool RemoveFolder(const std::string& name);
bool RemoveFile(const std::string& name);
bool MoveNamed(const std::string& from, const std::string& to, DWORD flags);
// GetFullPathName; false when the system cannot make the path whole.
bool FullPathOf(const std::string& name, std::string& full);

// The search of FindFirstFile and FindNextFile, the names in the code page of names.
struct TFoundName {
    std::string Name;
    bool Exact = true;  // false: the code page cannot spell it, '?' stands in for what it lacks
    DWORD Attributes = 0;
    uint64_t Size = 0;
};

class TNameSearch {
public:
    explicit TNameSearch(const std::string& pattern);
    TNameSearch(const TNameSearch&) = delete;
    TNameSearch& operator=(const TNameSearch&) = delete;
    bool Next(TFoundName& found);

private:
    UniqueFind handle_;
    bool pending_ = false;  // the data holds an entry not handed out yet
    bool wide_ = false;
    WIN32_FIND_DATAA ansi_{};
    WIN32_FIND_DATAW wideData_{};
};

// The system's text for an error code in the code page of names, without its line
// break; "error N" when the system has none.
std::string SystemErrorText(DWORD code);

}  // namespace platform::win32
