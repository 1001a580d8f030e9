// The shortcut writer through the real shell link object: what SaveLink writes is
// read back through IShellLinkA and IPersistFile::Load. ShellLinkDump also serves the
// wizard's GUI tests: with VARNEL_LNK_DUMP naming a folder it writes, into the file
// named by VARNEL_LNK_OUT, one line per shortcut of that folder:
// name|target|working folder|description.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/forms/shell_link.h"

namespace {

// ReadLink leaves a field as it was when the matching getter fails, so the tests pass a freshly
// made object and see an empty string.
struct TLinkFields {
    std::string Target, WorkingDir, Description;
};

// Holds COM open on the current thread for one test. CoUninitialize must pair only with a
// CoInitialize that succeeded, hence the remembered result. Each test declares it first, so it is
// destroyed last.
class TComScope {
public:
    TComScope() : ok_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~TComScope() {
        if (ok_) CoUninitialize();
    }

private:
    bool ok_;
};

// Needs COM to be initialised on the calling thread. The result tells whether the file loaded; a
// getter that fails afterwards does not turn it false.
bool ReadLink(const std::string& path, TLinkFields& fields) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link)))) {
        return false;
    }
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    if (ok) {
        WCHAR wide[MAX_PATH];
        // IPersistFile::Load takes only wide paths. The length of -1 makes the conversion include
        // the terminating zero.
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        ok = SUCCEEDED(file->Load(wide, STGM_READ));
        char buffer[1024];
        // SLGP_RAWPATH asks for the path as the shortcut stores it, with environment variables
        // left unexpanded.
        if (ok && SUCCEEDED(link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH))) fields.Target = buffer;
        if (ok && SUCCEEDED(link->GetWorkingDirectory(buffer, sizeof buffer))) fields.WorkingDir = buffer;
        if (ok && SUCCEEDED(link->GetDescription(buffer, sizeof buffer))) fields.Description = buffer;
        file->Release();
    }
    link->Release();
    return ok;
}

// GetTempPathA ends its answer with a backslash, so the name follows directly. The name is fixed:
// a folder left by an earlier run is simply used again. The result has no final backslash.
std::string TempFolder() {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string folder = std::string(path) + "varnel-shell-link-test";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

TEST(ShellLink, WritesTargetFolderAndDescription) {
    TComScope com;
    std::string folder = TempFolder();
    std::string target = folder + "\\Co je nov\xE9ho.html";
    { std::ofstream(target) << "x"; }
    TShellLink link(nullptr);
    link.Target = target;
    link.WorkingDir = folder + "\\";
    // The literal is split because a hex escape takes every hex digit after it, and the next
    // letter, 'e', is one.
    link.Description = "P\xF8" "e\xE8ti si!";
    std::string path = folder + "\\P\xF8" "e\xE8ti si.lnk";
    // Without this a shortcut left by an earlier run could be read back in place of the new one.
    DeleteFileA(path.c_str());
    link.SaveLink(path);
    TLinkFields fields;
    ASSERT_TRUE(ReadLink(path, fields));
    EXPECT_EQ(fields.Target, target);
    EXPECT_EQ(fields.WorkingDir, folder + "\\");
    EXPECT_EQ(fields.Description, link.Description);
    DeleteFileA(path.c_str());
    DeleteFileA(target.c_str());
}

// Of 600 characters 254 come back. ReadLink's own buffer holds 1024 bytes, so the cut is not made
// in reading.
TEST(ShellLink, LongDescriptionIsCutToItsBuffer) {
    TComScope com;
    std::string folder = TempFolder();
    TShellLink link(nullptr);
    link.Target = folder + "\\x.exe";
    link.Description = std::string(600, 'd');
    std::string path = folder + "\\long.lnk";
    link.SaveLink(path);
    TLinkFields fields;
    ASSERT_TRUE(ReadLink(path, fields));
    EXPECT_EQ(fields.Description, std::string(254, 'd'));
    DeleteFileA(path.c_str());
}

TEST(ShellLinkDump, Print) {
    const char* folder = std::getenv("VARNEL_LNK_DUMP");
    const char* out = std::getenv("VARNEL_LNK_OUT");
    if (!folder || !out) GTEST_SKIP() << "only for the GUI tests";
    TComScope com;
    std::ofstream lines(out, std::ios::binary);
    WIN32_FIND_DATAA data;
    // A folder without a shortcut fails the test instead of giving an empty dump.
    HANDLE find = FindFirstFileA((std::string(folder) + "\\*.lnk").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // FindFirstFileA has already filled in the first match, so the body runs before the next one
    // is asked for.
    do {
        TLinkFields fields;
        ASSERT_TRUE(ReadLink(std::string(folder) + "\\" + data.cFileName, fields)) << data.cFileName;
        lines << data.cFileName << '|' << fields.Target << '|' << fields.WorkingDir << '|' << fields.Description << '\n';
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

}  // namespace
