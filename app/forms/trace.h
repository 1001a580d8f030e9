// A test aid: when the environment variable VARNEL_WIZARD_TRACE names a file, the
// wizard appends one line to it for each state change a scripted test needs to see
// (page shown, button states, message box texts, the gauge's value). Without the
// variable it does nothing.
#pragma once

#include <string>

void Trace(const std::string& line);
