#include "platform/exit_cleanup.h"

namespace platform {

// Windows delivers no signal that could remove a file that is still open.
TRemoveAtAbnormalExit::TRemoveAtAbnormalExit(const std::string&) {}

TRemoveAtAbnormalExit::~TRemoveAtAbnormalExit() = default;

}  // namespace platform
