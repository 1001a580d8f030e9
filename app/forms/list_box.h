// A list box of text lines. The wizard keeps one invisible as a line buffer, so it
// also reads and writes its lines as a text file.
#pragma once

#include <string>
#include <vector>

#include "app/forms/control.h"

class TListBox : public TWinControl {
public:
    explicit TListBox(TWinControl* parent);

    int Count() const;
    // EListError ("List index out of bounds (%d)") for an index outside the list.
    std::string Get(int index) const;
    void Set(int index, const std::string& line);
    void Add(const std::string& line);
    void Clear();

    // The lines of a text: a line ends at CR LF, CR or LF; a NUL byte ends the text.
    void SetText(const std::string& text);
    // Every line followed by CR LF.
    std::string GetText() const;

    // EFOpenError ("Cannot open file %s") / EFCreateError ("Cannot create file %s")
    // when the file cannot be opened or created; EReadError / EWriteError when a
    // transfer fails.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
};

// The line splitting of TListBox::SetText, for callers that need it without a window.
std::vector<std::string> SplitTextLines(const std::string& text);
