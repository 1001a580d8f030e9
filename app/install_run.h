// The installation run on the copying page: its target-folder check.
#pragma once

#include <exception>
#include <string>

#include "app/install/run_outcome.h"

class TInstallTransaction;

// True when the folder exists or the user agreed to have it made (one level) and it
// was made; otherwise the user has been told, the wizard returns to the folder page,
// and refusal says whether the user declined or the folder could not be made. The
// folder is made through the transaction when one is given.
bool ConfirmTargetFolder(const std::string& folder, TRunOutcome& refusal, TInstallTransaction* transaction = nullptr);

// How a run that an exception stopped ended: the silent abort is the user's choice in
// a dialog, anything else a failure while copying.
TRunOutcome OutcomeOfStop(const std::exception_ptr& stop);
