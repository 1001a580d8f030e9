// The shortcut writer over IShellLinkA and IPersistFile. The description and the
// link path go through fixed buffers; longer texts are cut to fit rather than
// overrun them.
#include "app/forms/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/forms/trace.h"

namespace {

constexpr size_t kTextBuffer = 255;
constexpr int kWidePathBuffer = 260;

// Releases the interface it holds when it goes.
template <class I>
class TComRef {
public:
    TComRef() = default;
    TComRef(const TComRef&) = delete;
    TComRef& operator=(const TComRef&) = delete;
    ~TComRef() {
        if (ptr_) ptr_->Release();
    }
    I* operator->() const { return ptr_; }
    I* get() const { return ptr_; }
    void** out() { return reinterpret_cast<void**>(&ptr_); }

private:
    I* ptr_ = nullptr;
};

// The text cut to what the buffer holds with its terminator.
void CopyToBuffer(char (&buffer)[kTextBuffer], const std::string& text) {
    size_t length = std::min(text.size(), kTextBuffer - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

void TShellLink::ShowError(const char* text) const {
    if (OnError) {
        OnError(text);
        return;
    }
    // Without an owner, but task-modal: every window of the wizard takes no input while
    // the box is up, so that no click can start a second installation run inside this one.
    Trace(std::string("box !! Error !!: ") + text);
    MessageBoxA(nullptr, text, "!! Error !!", MB_ICONERROR | MB_OK | MB_TASKMODAL);
}

bool TShellLink::SaveLink(const std::string& linkPath) const {
    TComRef<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.out()))) {
        ShowError("Error in create instance");
        return false;
    }
    if (FAILED(link->SetPath(Target.c_str()))) return false;
    char description[kTextBuffer];
    CopyToBuffer(description, Description);
    link->SetDescription(description);
    link->SetWorkingDirectory(WorkingDir.c_str());
    link->SetArguments(Arguments.c_str());
    link->SetHotkey(HotKey);
    link->SetShowCmd(ShowCmd);
    link->SetIconLocation(IconLocation.c_str(), IconNumber);

    TComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) {
        ShowError("Error in query interface");
        return false;
    }
    char path[kTextBuffer];
    CopyToBuffer(path, linkPath);
    WCHAR widePath[kWidePathBuffer];
    // At most 255 characters with the terminator, so the wide form always fits.
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, kWidePathBuffer) == 0) widePath[0] = L'\0';
    if (SUCCEEDED(file->Save(widePath, TRUE))) return true;
    ShowError("Error in save");
    return false;
}
