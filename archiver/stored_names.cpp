// What a Windows file system refuses in a name: the extracted archive must be able to
// create every file and folder it holds on the target system.
#include <string>

#include "archiver/archive_writer.h"
#include "archiver/support/windows_names.h"

namespace {

// MAX_PATH less the terminating zero: no stored name can be extracted beyond it.
constexpr size_t kMaxStoredName = 259;
constexpr size_t kMaxComponent = 255;

std::string CheckComponent(const std::string& component) {
    if (component.empty()) return "it has an empty folder name";
    if (component == "." || component == "..") return "it refers to a parent or current folder";
    if (component.size() > kMaxComponent) return "a part of it is longer than 255 characters";
    for (unsigned char c : component) {
        if (c < 32) return "it contains a control character";
        switch (c) {
            case '<': case '>': case ':': case '"': case '/': case '|': case '?': case '*':
                return std::string("it contains the character ") + static_cast<char>(c);
            default:
                break;
        }
    }
    return AlteredNameReason(component);
}

}  // namespace

std::string CheckStoredName(const std::string& storedName) {
    if (storedName.empty()) return "it is empty";
    if (storedName.size() > kMaxStoredName) return "it is longer than 259 characters";
    // A folder entry ends in one backslash; no other empty part is allowed.
    std::string body = storedName;
    if (body.back() == '\\') body.pop_back();
    size_t start = 0;
    for (;;) {
        const size_t end = body.find('\\', start);
        const std::string reason = CheckComponent(body.substr(start, end == std::string::npos ? end : end - start));
        if (!reason.empty()) return reason;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}
