#include "app/forms/trace.h"

#include <windows.h>

void Trace(const std::string& line) {
    // Wine shortens what it prints of one debug string to about 300 characters, each
    // byte outside printable ASCII taking four: small pieces come through whole, and
    // the reader joins them up to the line's end.
    constexpr size_t kPiece = 64;
    const std::string text = line + "\n";
    for (size_t start = 0; start < text.size(); start += kPiece)
        OutputDebugStringA(text.substr(start, kPiece).c_str());
}
