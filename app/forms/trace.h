// A test aid: the wizard tells the debugger one line for each state change a scripted
// test needs to see (page shown, button states, message box texts, the gauge's value).
// Nothing outside the process can aim it at a file: without a debugger listening the
// lines go nowhere, and under Wine they show on its debug output (channel debugstr).
#pragma once

#include <string>

void Trace(const std::string& line);
