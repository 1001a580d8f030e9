// What a stamped wizard does before its first window: it reads its stamp from its
// own loaded image (the signed one: no file can stand in for it), reads the install
// script (from beside it, or in a single-file release from behind its own image)
// and checks it against the stamp. The archive is checked as the engine opens it
// (app/install/embedded_payload.h). An unstamped wizard checks nothing.
#pragma once

#include <optional>
#include <string>

class TSetupRun;
struct TReleaseStamp;

// The stamp of this wizard; null when it was never stamped.
const TReleaseStamp* OwnReleaseStamp();

// For a stamped wizard: reads and checks the script. False, after the user (or the
// run log) was told, when anything differs from the stamp: the run ends with exit
// code 1 and writes nothing. From here on a refusal found later is told the same way.
bool CheckReleaseAtStart(TSetupRun& run);

// The script's bytes as checked at start, for the wizard to read instead of the
// file; empty for an unstamped wizard.
const std::optional<std::string>& CheckedInstallScript();

// A single-file release: the archive is the wizard's own file; its name relative to
// the wizard's folder. Empty otherwise.
std::optional<std::string> EmbeddedArchiveFileName();
