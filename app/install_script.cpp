/*
 * Turns the bytes of an install script into a TInstallScript in one forward pass.
 * ParseInstallScript asks the reader for one line after another, so the order of its calls is the
 * file format, and an added or dropped call shifts the fields after it. A wrong tested separator
 * is only recorded, while a bad switch line ends the parse with the fields read so far.
 */
#include "app/install_script.h"

namespace {

class TScriptReader {
public:
    explicit TScriptReader(std::string_view bytes) : bytes_(bytes) {}

    bool Eof() const { return pos_ >= bytes_.size() || bytes_[pos_] == '\x1A'; }

    std::string ReadLine() {
        // The count rises even past the end of the data, so a missing separator is still reported
        // under its own line number.
        ++lineNumber_;
        size_t start = pos_;
        while (!Eof() && bytes_[pos_] != '\r') ++pos_;
        std::string line(bytes_.substr(start, pos_ - start));
        if (!Eof() && bytes_[pos_] == '\r') {
            ++pos_;
            if (!Eof() && bytes_[pos_] == '\n') ++pos_;
        }
        return line;
    }

    int LineNumber() const { return lineNumber_; }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
    int lineNumber_ = 0;
};

void ExpectSeparator(TScriptReader& reader, TInstallScript& script) {
    if (reader.ReadLine() != kScriptSeparator) script.FailedSeparatorLines.push_back(reader.LineNumber());
}

// The closing separator is consumed but not added to the text. If it is missing, the section takes
// all the rest, later sections come out empty and the parse stops at Button5.
std::string ReadSection(TScriptReader& reader) {
    std::string text;
    std::string line;
    while (!reader.Eof() && line != kScriptSeparator) {
        line = reader.ReadLine();
        if (line != kScriptSeparator) text += line + "\r\n";
    }
    return text;
}

std::optional<bool> ReadSwitch(TScriptReader& reader) {
    std::string line = reader.ReadLine();
    if (line == "TRUE") return true;
    if (line == "FALSE") return false;
    return std::nullopt;
}

}  // namespace

TInstallScript ParseInstallScript(std::string_view bytes) {
    TInstallScript script;
    TScriptReader reader(bytes);
    reader.ReadLine();
    script.Caption = reader.ReadLine();
    ExpectSeparator(reader, script);
    script.ProductTitle = reader.ReadLine();
    script.WebAddress = reader.ReadLine();
    script.ArchiveFileName = reader.ReadLine();
    reader.ReadLine();
    reader.ReadLine();
    script.Memo1 = ReadSection(reader);
    script.Memo2 = ReadSection(reader);
    script.Memo3 = ReadSection(reader);

    script.Button5Visible = ReadSwitch(reader);
    if (!script.Button5Visible) return script;
    ExpectSeparator(reader, script);
    script.Button6Visible = ReadSwitch(reader);
    if (!script.Button6Visible) return script;
    ExpectSeparator(reader, script);
    script.TargetFolder = reader.ReadLine();
    ExpectSeparator(reader, script);
    script.Complete = true;
    return script;
}
