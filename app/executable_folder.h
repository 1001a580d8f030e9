// The folder of the running executable, with its trailing backslash: install.ini
// and the archive are looked for there.
#pragma once

#include <string>

std::string ExecutableFolder();
