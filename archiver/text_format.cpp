/*
 * Expands % patterns from left to right, copying other text through. Each pattern is parsed in
 * full before an argument is chosen, and the argument's own kind, not the type letter, decides
 * whether its text or its number is read. A pattern that cannot be filled is left in the output
 * and raises nothing. Padding to the width comes last, after precision has cut or zero-filled the
 * text.
 */
#include "archiver/text_format.h"

#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits; false when there is none. Large runs saturate so that a
// hostile width cannot ask for gigabytes of padding.
bool ReadNumber(std::string_view p, size_t& i, int& value) {
    if (i >= p.size() || !IsDigit(p[i])) return false;
    value = 0;
    while (i < p.size() && IsDigit(p[i])) {
        // Growth stops once the value reaches 1000, but the remaining digits are still consumed:
        // "99999" stops at 9999 and is then capped to 1000.
        if (value < 1000) value = value * 10 + (p[i] - '0');
        ++i;
    }
    if (value > 1000) value = 1000;
    return true;
}

std::string Decimal(int64_t n) { return std::to_string(n); }

std::string UnsignedDecimal(int64_t n) {
    // A negative number that fits 32 bits wraps at 32 bits, so -1 prints as 4294967295; a lower
    // one wraps at 64.
    if (n < 0 && n >= INT32_MIN) return std::to_string(static_cast<uint32_t>(n));
    return std::to_string(static_cast<uint64_t>(n));
}

std::string Hex(int64_t n) {
    uint64_t v = (n < 0 && n >= INT32_MIN) ? static_cast<uint32_t>(n) : static_cast<uint64_t>(n);
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The body runs at least once, so that zero gives "0" and not an empty text.
    do {
        out.insert(out.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return out;
}

// Minimum digit count for numbers, the sign staying in front.
std::string PadDigits(std::string digits, int precision) {
    // Zeros go in after the sign and the sign is not counted: "-5" at precision 3 becomes "-005".
    const bool negative = !digits.empty() && digits[0] == '-';
    const size_t count = digits.size() - (negative ? 1 : 0);
    if (precision > 0 && count < static_cast<size_t>(precision))
        digits.insert(negative ? 1 : 0, static_cast<size_t>(precision) - count, '0');
    return digits;
}

}  // namespace

std::string FormatText(std::string_view pattern, std::initializer_list<TFormatArg> args) {
    const std::vector<TFormatArg> list(args);
    std::string out;
    size_t next = 0;  // the argument the next pattern without index takes
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        const size_t start = i;
        size_t j = i + 1;
        int index = -1;
        {
            // Looks ahead with its own position: in "%5d" no ':' follows the 5, so j stays put and
            // the digits are read again as the width.
            size_t k = j;
            int value = 0;
            if (ReadNumber(pattern, k, value) && k < pattern.size() && pattern[k] == ':') {
                index = value;
                j = k + 1;
            }
        }
        bool left = false;
        if (j < pattern.size() && pattern[j] == '-') {
            left = true;
            ++j;
        }
        int width = 0;
        ReadNumber(pattern, j, width);
        int precision = -1;
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            precision = 0;
            ReadNumber(pattern, j, precision);
        }
        // Setting bit 0x20 folds upper case to lower, so %D works as %d; a pattern that ends too
        // early gets '\0' and counts as unknown.
        const char type = j < pattern.size() ? static_cast<char>(pattern[j] | 0x20) : '\0';
        if (type != 's' && type != 'd' && type != 'u' && type != 'x') {
            // Not a pattern we know: the text stands as written.
            out += '%';
            // Only the '%' is consumed, so a pattern further on is still found: "%5%d" prints "%5"
            // and then the number.
            i = start + 1;
            continue;
        }
        const size_t argIndex = index >= 0 ? static_cast<size_t>(index) : next;
        if (argIndex >= list.size()) {
            // next is left alone here, so a pattern without an argument does not use up a place.
            out.append(pattern.substr(start, j + 1 - start));
            i = j + 1;
            continue;
        }
        // An explicit index also moves the sequence: in "%1:s %s" the second pattern takes
        // argument 2.
        next = argIndex + 1;
        const TFormatArg& arg = list[argIndex];
        std::string text;
        if (arg.IsText()) {
            text = std::string(arg.Text());
            if (type == 's' && precision >= 0 && text.size() > static_cast<size_t>(precision))
                text.resize(static_cast<size_t>(precision));
        } else if (type == 'x') {
            text = PadDigits(Hex(arg.Number()), precision);
        } else if (type == 'u') {
            text = PadDigits(UnsignedDecimal(arg.Number()), precision);
        } else {
            text = type == 'd' ? PadDigits(Decimal(arg.Number()), precision) : Decimal(arg.Number());
        }
        // Width is a minimum and longer text is not cut; "%-5d" turns 42 into "42" and three
        // spaces.
        if (text.size() < static_cast<size_t>(width)) {
            const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
        i = j + 1;
    }
    return out;
}
