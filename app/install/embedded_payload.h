// The wizard's extractor when the wizard is stamped (archiver/release_stamp.h): every
// archive file it opens is checked against the stamp through the very handle the
// engine then reads from, before a byte of it is used. That handle shares reading
// only, so nobody can write, rename or delete the file while the run holds it; a
// later segment is checked when the engine opens it, so one swapped while the run
// waits at the disk prompt is caught too.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/exceptions.h"

class TComponent;
class TExtractor;
struct TReleaseStamp;

// Ends the run without the engine's own messages (it passes through the error
// handling as the silent abort does); the reason was reported already.
class EReleaseRefused : public EAbort {
public:
    const char* ClassName() const noexcept override { return "EReleaseRefused"; }
};

// The stamp the wizard's extractors check against; null (the default) for an
// unstamped wizard. Set once at start, before the first extractor is made.
void SetReleaseStamp(const TReleaseStamp* stamp);
// The wizard's extractor: one that checks against the stamp, or the plain one.
TExtractor* CreateReleaseExtractor(TComponent* owner);

// A file of the release is not what was stamped: the reason is kept (the first one
// counts), the handler told which file and why, and EReleaseRefused raised.
[[noreturn]] void RefuseRelease(const std::string& file, const std::string& reason);
void SetReleaseRefusalHandler(std::function<void(const std::string& file, const std::string& reason)> handler);
// Why the release was refused, when it was: the run ends with exit code 1.
const std::optional<std::string>& ReleaseRefusal();
