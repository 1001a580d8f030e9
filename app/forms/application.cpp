#include "app/forms/application.h"

#include "app/forms/control.h"
#include "app/forms/form.h"
#include "app/forms/trace.h"
#include "platform/exceptions.h"

TApplication Application;

std::string WithFullStop(const std::string& message) {
    if (!message.empty() && message.back() != '.') return message + '.';
    return message;
}

HINSTANCE TApplication::Instance() const { return GetModuleHandleA(nullptr); }

void TApplication::Run(TCustomForm* mainForm) {
    mainForm_ = mainForm;
    if (terminated_) return;
    mainForm->Show();
    while (!terminated_) {
        if (!HandleMessage()) break;
    }
}

void TApplication::Terminate() {
    if (!terminated_) Trace("terminate");
    terminated_ = true;
    // Wakes the loop if it is waiting; a thread message reaches no window.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

bool TApplication::HandleMessage() {
    MSG msg;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
        // Someone posted WM_QUIT: pass it on to the outer loops and end.
        PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : 0);
        terminated_ = true;
        return false;
    }
    if (msg.hwnd) {
        HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        if (dynamic_cast<TCustomForm*>(TWinControl::FromHandle(root)) && IsDialogMessageA(root, &msg)) {
            return true;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void TApplication::ShowException(const std::exception& error) {
    std::string text = WithFullStop(error.what());
    Trace("error " + title_ + ": " + text);
    // Task-modal: without an active window to own it, the box still holds off input to
    // every window of the program (an installation run may be what raised it).
    HWND owner = GetActiveWindow();
    MessageBoxA(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void TApplication::HandleException() noexcept {
    try {
        throw;
    } catch (const EAbort&) {
        // Silent for the user, but a test must tell a silent end from a slow one.
        Trace("abort");
    } catch (const std::exception& error) {
        try {
            ShowException(error);
        } catch (...) {
        }
    } catch (...) {
        try {
            ShowException(Exception("Unknown error"));
        } catch (...) {
        }
    }
}
