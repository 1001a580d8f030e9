/*
 * Keeps a window disabled for as long as the object lives and drains the thread's message queue
 * each time the running work calls Pump and enough time has passed. A WM_QUIT taken from the queue
 * ends the pumping, is remembered, and is posted again by the destructor, so that the message loop
 * outside still sees it.
 */
#include "app/busy_window.h"

namespace {

bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_INPUT;
}

}  // namespace

TBusyWindow::TBusyWindow(HWND window) : window_(window) {
    if (window_) EnableWindow(window_, FALSE);
    lastPump_ = GetTickCount();
}

TBusyWindow::~TBusyWindow() {
    if (window_) EnableWindow(window_, TRUE);
    if (quit_) PostQuitMessage(static_cast<int>(quitCode_));
}

void TBusyWindow::Pump() {
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32, so the call returns.
    if (now - lastPump_ < 40) return;
    lastPump_ = now;
    // A dialog of the engine enables its owner again when it closes.
    if (window_ && IsWindowEnabled(window_)) EnableWindow(window_, FALSE);
    MSG msg;
    while (!quit_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit_ = true;
            quitCode_ = msg.wParam;
            break;
        }
        if (IsInput(msg.message)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
