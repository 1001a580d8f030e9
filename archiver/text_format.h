// Formatting of catalogue texts. A catalogue text is data: a translation may hold
// other or more patterns than the caller has arguments for. FormatText therefore never
// reads an argument that was not given (a pattern without one stays as it stands)
// and never lets an argument's type decide how memory is read.
//
// Patterns: %[index:][-][width][.precision]type with type s (text), d (decimal),
// u (unsigned decimal) or x (upper-case hexadecimal, 32-bit for values that fit),
// and %% for a percent sign. A number given for %s prints in decimal; a text given
// for %d, %u or %x prints as it is.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class TFormatArg {
public:
    TFormatArg(std::string_view text) : isText_(true), text_(text) {}
    TFormatArg(const std::string& text) : isText_(true), text_(text) {}
    TFormatArg(const char* text) : isText_(true), text_(text ? text : "") {}
    template <std::integral I>
    TFormatArg(I number) : number_(static_cast<int64_t>(number)) {}

    bool IsText() const { return isText_; }
    std::string_view Text() const { return text_; }
    int64_t Number() const { return number_; }

private:
    bool isText_ = false;
    std::string_view text_;
    int64_t number_ = 0;
};

std::string FormatText(std::string_view pattern, std::initializer_list<TFormatArg> args);
