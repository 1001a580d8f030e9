/*
 * Keeps lines in a vector and treats "name=value" as a reading of a line, not as separate storage.
 * Values and SetValue both go through IndexOfName, a linear search that ignores ASCII case, so the
 * first line of a name wins when there are several. Stream loading and saving are built on SetText
 * and Text, which convert between the lines and one block of text.
 */
#include "archiver/support/string_list.h"

#include <algorithm>
#include <limits>

#include "archiver/support/paths.h"

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
}

const std::string& TStringList::operator[](int index) const {
    CheckIndex(index);
    return lines_[static_cast<size_t>(index)];
}

std::string& TStringList::operator[](int index) {
    CheckIndex(index);
    return lines_[static_cast<size_t>(index)];
}

int TStringList::Add(const std::string& line) {
    lines_.push_back(line);
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& line) {
    // CheckIndex would refuse index == Count, which here means appending.
    if (index < 0 || index > Count()) throw EListError(index);
    lines_.insert(lines_.begin() + index, line);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    lines_.erase(lines_.begin() + index);
}

int TStringList::IndexOf(const std::string& line) const {
    const std::string key = UpperCaseAscii(line);
    for (int i = 0; i < Count(); ++i)
        if (UpperCaseAscii(lines_[static_cast<size_t>(i)]) == key) return i;
    return -1;
}

std::string TStringList::Names(int index) const {
    const std::string& line = (*this)[index];
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

int TStringList::IndexOfName(const std::string& name) const {
    const std::string key = UpperCaseAscii(name);
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = lines_[static_cast<size_t>(i)];
        const size_t eq = line.find('=');
        // A line without '=' has no name, so it is passed over even when its whole text equals the
        // name.
        if (eq != std::string::npos && UpperCaseAscii(line.substr(0, eq)) == key) return i;
    }
    return -1;
}

std::string TStringList::Values(const std::string& name) const {
    const int i = IndexOfName(name);
    if (i < 0) return {};
    const std::string& line = lines_[static_cast<size_t>(i)];
    // The '=' is sure to be found, since IndexOfName returns only lines that have one; later '='
    // characters belong to the value.
    return line.substr(line.find('=') + 1);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    // The line keeps its position but takes the caller's spelling of the name: setting "Author"
    // over "author=x" leaves "Author=y".
    if (i >= 0)
        lines_[static_cast<size_t>(i)] = name + '=' + value;
    else
        Add(name + '=' + value);
}

std::string TStringList::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TStringList::SetText(const std::string& text) {
    lines_.clear();
    // find gives npos when there is no NUL, and the minimum then falls back to the full size.
    const size_t end = std::min(text.find('\0'), text.size());
    size_t start = 0;
    while (start < end) {
        size_t stop = start;
        while (stop < end && text[stop] != '\r' && text[stop] != '\n') ++stop;
        lines_.push_back(text.substr(start, stop - start));
        // CR and then LF are consumed as one break, so "a\r\n\r\nb" gives "a", "" and "b", while
        // LF followed by CR counts as two.
        if (stop < end && text[stop] == '\r') ++stop;
        if (stop < end && text[stop] == '\n') ++stop;
        start = stop;
    }
}

void TStringList::LoadFromStream(TStream& stream) {
    const int64_t remaining = stream.Size() - stream.Position();
    // ReadBuffer takes a 32-bit count, so the size is checked before the allocation and the cast.
    // The old lines are replaced only after the read has succeeded.
    if (remaining < 0 || remaining > std::numeric_limits<int32_t>::max()) throw EReadError();
    std::string text(static_cast<size_t>(remaining), '\0');
    stream.ReadBuffer(text.data(), static_cast<int32_t>(remaining));
    SetText(text);
}

void TStringList::SaveToStream(TStream& stream) const {
    const std::string text = Text();
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EWriteError();
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}
