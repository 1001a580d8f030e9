// TShellLink: writes one shortcut file through the shell's link object. The fields
// hold the shortcut to be written; SaveLink writes them to the given path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/component.h"

class TShellLink : public TComponent {
public:
    explicit TShellLink(TComponent* owner) : TComponent(owner) {}

    const char* ClassName() const override { return "TShellLink"; }

    std::string Target;
    std::string WorkingDir;
    std::string Description;
    std::string Arguments;
    std::string IconLocation;
    uint16_t IconNumber = 0;
    uint16_t HotKey = 0;
    uint16_t ShowCmd = 0;

    // When assigned, takes the texts of failures in place of the message box, for a
    // run that may show none.
    std::function<void(const std::string& text)> OnError;

    // Writes the shortcut file; true when it was written. Failures show a message box
    // of their own ("Error in create instance", "Error in query interface", "Error in
    // save") and are not raised; a target the link object refuses skips the shortcut
    // silently.
    bool SaveLink(const std::string& linkPath) const;
    // Reports a shortcut that cannot be written as SaveLink reports a failed save.
    void ReportSaveFailure() const { ShowError("Error in save"); }

private:
    void ShowError(const char* text) const;
};
