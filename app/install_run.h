// The installation run on the copying page: its target-folder check.
#pragma once

#include <string>

#include "app/run_outcome.h"

// True when the folder exists or the user agreed to have it made (one level) and it
// was made; otherwise the user has been told, the wizard returns to the folder page,
// and refusal says whether the user declined or the folder could not be made.
bool ConfirmTargetFolder(const std::string& folder, TRunOutcome& refusal);
