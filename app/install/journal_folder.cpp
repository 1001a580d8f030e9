/*
 * Works out where a run's journal goes and judges, by owner and access list, whether other
 * accounts could change what lies there. FindJournalPlace takes a system folder, has
 * JournalPlaceBelow spell the journal's path in the ANSI code page, and checks the way there for
 * links. An elevated run then makes the folder with its own descriptor and passes an open handle
 * to HandleIsTrusted, which reads the descriptor for DescriptorIsTrusted to compare with
 * TrustedAccounts. Refusals travel as text, in Problem beside an empty Path or in why.
 */
#include "app/install/journal_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "app/install/file_by_handle.h"
#include "app/install/system_error_text.h"

namespace {

constexpr char kJournalFolder[] = "Varnel HTML Editor Setup";
constexpr char kJournalName[] = "setup.journal";

// Any right that changes the object, its content, its descriptor or its name.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                     FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                     GENERIC_ALL | MAXIMUM_ALLOWED;

struct TLocalFree {
    void operator()(void* p) const { LocalFree(p); }
};

// A SID read from a descriptor or a token points into that buffer, so it is copied before the
// buffer goes. The :: below reaches the Windows function of the same name, which this one hides.
std::vector<unsigned char> CopySid(PSID sid) {
    std::vector<unsigned char> copy(GetLengthSid(sid));
    ::CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
    return copy;
}

std::vector<unsigned char> WellKnown(WELL_KNOWN_SID_TYPE type) {
    std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    // The empty result stays in the account list, where IsOneOf skips it, so a failure here makes
    // the list narrower and never wider.
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

// The accounts whose writing a journal may show: administrators, SYSTEM, whoever
// owns the Windows folder (on Windows the installer service; a system that keeps
// no descriptors gives its files all to one account, and the Windows folder too),
// and for a run without elevation the user, whose own files the journal touches.
std::vector<std::vector<unsigned char>> TrustedAccounts(bool elevated) {
    std::vector<std::vector<unsigned char>> accounts = {WellKnown(WinBuiltinAdministratorsSid),
                                                        WellKnown(WinLocalSystemSid)};
    char windows[MAX_PATH] = {};
    if (GetWindowsDirectoryA(windows, sizeof windows)) {
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoA(windows, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                  nullptr, &descriptor) == ERROR_SUCCESS) {
            // The owner points into descriptor, so the copy has to come before LocalFree.
            if (owner) accounts.push_back(CopySid(owner));
            LocalFree(descriptor);
        }
    }
    if (!elevated) {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            DWORD size = 0;
            // This first call has no buffer and only reports the size needed; the second one fills
            // the buffer.
            GetTokenInformation(token, TokenUser, nullptr, 0, &size);
            std::vector<unsigned char> buffer(size);
            if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
                accounts.push_back(CopySid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid));
            CloseHandle(token);
        }
    }
    return accounts;
}

bool IsOneOf(PSID sid, const std::vector<std::vector<unsigned char>>& accounts) {
    for (const auto& account : accounts)
        if (!account.empty() && EqualSid(sid, const_cast<unsigned char*>(account.data()))) return true;
    return false;
}

std::string SidText(PSID sid) {
    char* text = nullptr;
    // The text serves messages only, so a placeholder is enough when the conversion fails.
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    std::string result = text;
    LocalFree(text);
    return result;
}

// A folder made with the descriptor, or the descriptor's reason for failing.

std::wstring KnownFolder(int csidl) {
    wchar_t folder[MAX_PATH] = {};
    // The empty string becomes a Problem in JournalPlaceBelow.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
    return folder;
}

}  // namespace

// The descriptor goes in with the creation itself, so the folder never exists with inherited
// rights, not even for a moment. A folder already there keeps the descriptor it has.
bool MakeFolderWith(const std::string& folder, const char* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool made = CreateDirectoryA(folder.c_str(), &attributes) != 0;
    // LocalFree may change the last error, and FindJournalPlace tells ERROR_ALREADY_EXISTS from a
    // real failure by it.
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return made;
}

bool RunIsElevated() {
    HANDLE token = nullptr;
    // A token that cannot be opened or queried counts as not elevated.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

TJournalPlace JournalPlaceBelow(const std::wstring& folder) {
    TJournalPlace place;
    if (folder.empty()) {
        place.Problem = "the system names no application data folder";
        return place;
    }
    BOOL lost = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a character missing from the code page could quietly become a
    // similar one, and the path would name another folder. With it, such a character sets lost.
    // This call measures; the next one writes.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.data(), static_cast<int>(folder.size()),
                                           nullptr, 0, nullptr, &lost);
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.data(), static_cast<int>(folder.size()), ansi.data(),
                        length, nullptr, &lost);
    if (lost || length == 0) {
        place.Problem = "the path of the application data folder cannot be written in the system's code page";
        return place;
    }
    place.Path = ansi + "\\" + kJournalFolder + "\\" + kJournalName;
    return place;
}

std::string JournalPathFor(bool elevated) {
    // Only the path is worked out here; the link and access checks of FindJournalPlace are not
    // made.
    return JournalPlaceBelow(KnownFolder(elevated ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA)).Path;
}

std::string ProfileJournalPath() { return JournalPlaceBelow(KnownFolder(CSIDL_LOCAL_APPDATA)).Path; }

TJournalPlace FindJournalPlace(bool elevated) {
    TJournalPlace place = JournalPlaceBelow(KnownFolder(elevated ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA));
    if (place.Path.empty()) return place;
    const std::string folder = place.Path.substr(0, place.Path.find_last_of('\\'));
    const std::string parent = folder.substr(0, folder.find_last_of('\\'));
    // Path is emptied along with setting Problem, so a caller that looks at Path alone still sees
    // that there is no journal.
    auto refuse = [&](const std::string& problem) {
        place.Problem = problem;
        place.Path.clear();
        return place;
    };
    // The first three characters are the drive's root, such as C:\, so each level from the first
    // folder down to parent is looked at. The journal's own folder comes later, once it exists.
    if (LinkOnTheWay(parent.substr(0, 3), parent)) return refuse(parent + " is or lies below a link");
    if (!elevated) {
        // A folder left by an earlier run makes this call fail, which is no obstacle, so the
        // result is not looked at. The link check has to follow, to see what is there by then.
        CreateDirectoryA(folder.c_str(), nullptr);
        if (LinkOnTheWay(parent, folder)) return refuse(folder + " is a link");
        return place;
    }
    // ERROR_ALREADY_EXISTS is let through because the checks below judge a found folder and a new
    // one alike.
    if (!MakeFolderWith(folder, kJournalFolderDescriptor) && GetLastError() != ERROR_ALREADY_EXISTS)
        return refuse("the folder " + folder + " cannot be made: " + LastErrorText());
    // Made now or earlier (by us, or by anyone who could make a folder there first).
    TFileHandle handle = OpenPlain(folder, READ_CONTROL, true);
    if (!handle.Valid()) return refuse(folder + " is not a folder of its own: " + LastErrorText());
    std::string why;
    // Only an elevated run gets here, hence the fixed true: the user's own account is then not
    // among those accepted.
    if (!HandleIsTrusted(handle.Get(), true, why)) return refuse(folder + " can be changed by others: " + why);
    return place;
}

// Looks at the owner, then at the access list entry by entry, and stops at the first thing that
// lets another account write. why is set only when the answer is false.
bool DescriptorIsTrusted(const void* given, bool elevated, std::string& why) {
    auto* descriptor = const_cast<void*>(given);
    const auto accounts = TrustedAccounts(elevated);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    // The owner counts even when no entry names it, since an owner can normally rewrite the access
    // list.
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) {
        why = "it has no owner";
        return false;
    }
    if (!IsOneOf(owner, accounts)) {
        why = "it is owned by " + SidText(owner);
        return false;
    }
    BOOL present = FALSE;
    PACL dacl = nullptr;
    // A missing or null list grants everyone full access. An empty list is the opposite: it grants
    // nothing, and passes because the loop below has nothing to visit.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) {
        why = "everyone may change it (no access list)";
        return false;
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) {
            why = "its access list cannot be read";
            return false;
        }
        const auto* header = static_cast<ACE_HEADER*>(entry);
        // Such an entry is only handed down to children and gives no right on this object.
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        // A denying entry takes rights away, so it cannot let anyone write.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        const ACCESS_MASK mask = static_cast<ACCESS_ALLOWED_ACE*>(entry)->Mask;
        // The mask 0x1200a9 of kInstalledFolderDescriptor, for example, shares no bit with
        // kWriteRights, so its entries for ordinary users are passed over.
        if (!(mask & kWriteRights)) continue;
        // Other entry types may depend on a condition or keep their SID elsewhere. SidStart below
        // can be read only for the plain type, so the rest are refused.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            why = "its access list grants writing on conditions";
            return false;
        }
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
        if (!IsOneOf(sid, accounts)) {
            why = SidText(sid) + " may change it";
            return false;
        }
    }
    return true;
}

bool HandleIsTrusted(void* handle, bool elevated, std::string& why) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The error comes back as the return value and not through GetLastError, which is why result
    // itself goes into the message.
    const DWORD result = GetSecurityInfo(static_cast<HANDLE>(handle), SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         nullptr, nullptr, &descriptor);
    if (result != ERROR_SUCCESS) {
        why = "its owner and access list cannot be read: " + SystemErrorText(result);
        return false;
    }
    // The descriptor is one block allocated by the system; keep frees it after the judgement has
    // been made.
    std::unique_ptr<void, TLocalFree> keep(descriptor);
    return DescriptorIsTrusted(descriptor, elevated, why);
}
