// The wizard window while the installation holds the thread: it takes no input
// (disabled, and input that arrives is dropped), yet repaints whenever the run lets
// it, so that a long copy never shows as a window that does not respond.
#pragma once

#include <windows.h>

class TBusyWindow {
public:
    explicit TBusyWindow(HWND window);
    TBusyWindow(const TBusyWindow&) = delete;
    TBusyWindow& operator=(const TBusyWindow&) = delete;
    // Enabled again; a request to quit that came meanwhile is passed on.
    ~TBusyWindow();

    // Handles what is waiting, except input; at most every few hundredths of a
    // second, so that it costs the copy nothing.
    void Pump();

private:
    HWND window_;
    DWORD lastPump_ = 0;
    bool quit_ = false;
    WPARAM quitCode_ = 0;
};

// Points the window at its busy state for one scope.
class TBusyScope {
public:
    TBusyScope(TBusyWindow*& pointer, TBusyWindow* busy) : pointer_(pointer) { pointer_ = busy; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;
    ~TBusyScope() { pointer_ = nullptr; }

private:
    TBusyWindow*& pointer_;
};
