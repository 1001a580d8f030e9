/*
 * Gives the fixed phrase for an exit code; the switch has no default, so a value outside the
 * enumeration, such as a cast 9, drops through to the last return.
 */
#include "app/install/run_outcome.h"

const char* ExitCodeMeaning(TExitCode code) {
    switch (code) {
        case TExitCode::Installed: return "installed";
        case TExitCode::CouldNotStart: return "setup could not start";
        case TExitCode::Cancelled: return "ended by the user before the installation completed";
        case TExitCode::CopyFailed: return "the installation failed while copying";
        case TExitCode::TargetFailed: return "the target folder cannot be made or written";
        case TExitCode::KeyMissing: return "no key or a wrong key for the enciphered archive";
    }
    return "unknown";
}
