// Overwrites secret bytes so that the stores survive optimisation even when the
// memory is released right afterwards.
#pragma once

#include <cstddef>
#include <string>

namespace crypto {

inline void SecureWipe(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--) *p++ = 0;
}

// Every character of the text becomes a zero character; the length stays.
inline void SecureWipe(std::string& text) {
    if (!text.empty()) SecureWipe(text.data(), text.size());
}

}  // namespace crypto
