// The input box: a caption, a prompt, a text field with a default, "OK" and
// "Storno". Storno (Esc, the close box) gives the default text back.
#pragma once

#include <string>

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText);

// The same, telling whether OK was chosen; value holds the typed text then.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
