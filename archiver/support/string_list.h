// An ordered list of text lines, with "name=value" lines looked up by name. The
// engine keeps version strings in one; the wizard uses one as its line buffer.
#pragma once

#include <string>
#include <vector>

#include "platform/stream.h"

class TStringList {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    // EListError ("List index out of bounds (%d)") for an index outside 0..Count-1.
    const std::string& operator[](int index) const;
    std::string& operator[](int index);

    int Add(const std::string& line);
    void Insert(int index, const std::string& line);  // index may equal Count
    void Delete(int index);
    void Clear() { lines_.clear(); }
    // Index of the first line equal to the text (case ignored for ASCII letters), or -1.
    int IndexOf(const std::string& line) const;

    // The name of a line is the text before its first '='; names compare without
    // regard to ASCII case.
    std::string Names(int index) const;
    int IndexOfName(const std::string& name) const;
    // The text after the '=' of the first line with that name; "" when there is none.
    std::string Values(const std::string& name) const;
    // Replaces that line's value or adds a line; an empty value removes the line
    // (so setting an empty value on a missing name adds nothing).
    void SetValue(const std::string& name, const std::string& value);

    // The lines each ended by CR LF.
    std::string Text() const;
    // Splits at CR LF, CR or LF; a NUL byte ends the text; a final line break adds
    // no empty line.
    void SetText(const std::string& text);

    // The whole rest of the stream (or file) as text, and back.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    void CheckIndex(int index) const;

    std::vector<std::string> lines_;
};
