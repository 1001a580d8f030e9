// Files that must not outlive the process, such as a temporary file of deciphered data.
// Unwinding removes them in the normal way; this also removes them when the process is
// ended by a signal that would otherwise end it on the spot (interrupt, termination,
// hang-up, quit). A signal that nothing can catch (a kill) still leaves them; so does
// Windows, whose console events arrive while the file is open and cannot be deleted.
#pragma once

#include <string>

namespace platform {

class TRemoveAtAbnormalExit {
public:
    // path is a Windows-style path.
    explicit TRemoveAtAbnormalExit(const std::string& path);
    ~TRemoveAtAbnormalExit();
    TRemoveAtAbnormalExit(const TRemoveAtAbnormalExit&) = delete;
    TRemoveAtAbnormalExit& operator=(const TRemoveAtAbnormalExit&) = delete;

private:
    int slot_ = -1;
};

}  // namespace platform
