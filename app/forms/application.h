// The application object: its title, the message loop, the request to end, and the
// error box that shows every exception escaping an event handler.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

class TCustomForm;

class TApplication {
public:
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    TCustomForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until the application is asked
    // to end. A request made before Run (during start-up) ends it before the main
    // form is ever shown.
    void Run(TCustomForm* mainForm);

    // Asks the application to end. The request takes effect when the main message
    // loop next runs; the caller goes on, and modal loops are not cut short.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Waits for one message and dispatches it (keyboard navigation of our forms
    // included). False when the thread was told to quit.
    bool HandleMessage();

    // The error box: error icon, OK, the title as caption, the message with a full
    // stop added when it has none.
    void ShowException(const std::exception& error);

    // For catch blocks at the window procedure boundary: shows the exception being
    // handled, except the silent abort, which shows nothing.
    void HandleException() noexcept;

    HINSTANCE Instance() const;

private:
    std::string title_;
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication Application;

// The message with a full stop added when it does not already end with one.
std::string WithFullStop(const std::string& message);
