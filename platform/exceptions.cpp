/*
 * Chooses the text from the error number, since the base class needs it first.
 */
#include "platform/exceptions.h"

namespace {
std::string InOutText(int errorCode) {
    if (errorCode == 2) return "File not found";
    return "I/O error " + std::to_string(errorCode);
}
}  // namespace

EInOutError::EInOutError(int errorCode) : Exception(InOutText(errorCode)), errorCode_(errorCode) {}
