// The installation run on the copying page: its target-folder check.
#pragma once

#include <string>

// True when the folder exists or the user agreed to have it made (one level) and it
// was made; otherwise the user has been told and the wizard returns to the folder page.
bool ConfirmTargetFolder(const std::string& folder);
