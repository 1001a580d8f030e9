// Where a run keeps its journal, and whether a journal found there can be trusted.
//
// Recovery at the next start acts on what the journal says, so the journal must lie
// where only the account that will act on it can write. An elevated run keeps it in
// a folder of the machine's application data that only administrators and SYSTEM
// can write, made with that owner and DACL; a run without elevation keeps it in the
// user's own local application data, as whatever could change it there could change
// the user's files anyway.
#pragma once

#include <string>

// Whether this process runs with an administrator's elevated token.
bool RunIsElevated();

// Makes one folder with the descriptor the SDDL text gives; the system's error stays
// readable through GetLastError.
bool MakeFolderWith(const std::string& folder, const char* sddl);

// The folder an elevated run keeps its journal in: owned by administrators, only
// administrators and SYSTEM get any access, nothing inherited.
inline constexpr char kJournalFolderDescriptor[] = "O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// The topmost folder an elevated run makes for the product: everyone may read and
// run what is in it, only administrators and SYSTEM may change it.
inline constexpr char kInstalledFolderDescriptor[] =
    "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;AU)";

struct TJournalPlace {
    // The journal's file; empty when the run has none.
    std::string Path;
    // Why the run has no journal (for the log and the message).
    std::string Problem;
};

// The journal's place for this run; the folder is made (elevated: with its
// descriptor) when it is missing and checked when it is there.
TJournalPlace FindJournalPlace(bool elevated);
// The journal's place below the given application data folder, when its path can be
// spelt in the ANSI code page.
TJournalPlace JournalPlaceBelow(const std::wstring& folder);
// The journal path a run of this kind uses, without making anything; empty when
// it has none.
std::string JournalPathFor(bool elevated);
// The journal path a run without elevation uses: an elevated run names a journal
// found there but never acts on it.
std::string ProfileJournalPath();

// Whether a security descriptor (in its self-relative or absolute form) has an owner
// and a DACL that only trusted accounts can write through: administrators, SYSTEM,
// the owner of the Windows folder, and for a run without elevation the user.
bool DescriptorIsTrusted(const void* descriptor, bool elevated, std::string& why);
// The same for an open file or folder.
bool HandleIsTrusted(void* handle, bool elevated, std::string& why);
