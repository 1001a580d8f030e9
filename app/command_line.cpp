/*
 * Turns the raw command line into arguments, the arguments into options, and the options back into
 * a line for the log. SplitCommandLine puts the program's name first, and that element has to be
 * dropped before ParseSetupOptions, which would report it as an unexpected argument. Nothing is
 * thrown for a bad argument: the first complaint is kept in Error and the parsing goes on, so a
 * caller has to look at Error before using the rest.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The lambda takes unsigned char because toupper is undefined for negative values, which is what
// letters above 0x7F are in a signed char.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

std::string WithBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    // The program's name knows no escapes: a path may end in a backslash.
    std::string program;
    if (i < line.size() && line[i] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"') program += line[i++];
        if (i < line.size()) ++i;
    } else {
        while (i < line.size() && !IsBlank(line[i])) program += line[i++];
    }
    // Pushed even when empty, so the result has at least this one element.
    arguments.push_back(program);

    std::string current;
    // Tells an empty quoted argument from no argument at all: "" adds no character to current but
    // sets this, so an empty string is pushed.
    bool started = false;
    int quotes = 0;  // odd while inside quotes
    // Length of the run of backslashes just before the current position. They are already in
    // current, and a quote that follows takes half of them out again.
    size_t backslashes = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A blank inside quotes fails this test and falls through to the last branch, which
        // appends it like any other character.
        if (IsBlank(c) && quotes % 2 == 0) {
            if (started) arguments.push_back(current);
            current.clear();
            started = false;
            quotes = 0;
            backslashes = 0;
            ++i;
        } else if (c == '\\') {
            current += c;
            ++backslashes;
            started = true;
            ++i;
        } else if (c == '"') {
            started = true;
            // Three backslashes and a quote: 3 / 2 = 1 is removed, two are left, and as three is
            // odd the last of them becomes the quote. Two backslashes and a quote: one is removed,
            // one is left, and the quote opens or closes. An odd count leaves at least one
            // character, so back() has something to change.
            current.resize(current.size() - backslashes / 2);
            if (backslashes % 2 == 0) {
                ++quotes;
            } else {
                current.back() = '"';
            }
            backslashes = 0;
            ++i;
            // A run of quotes: every third one is a literal quote, as shell32 has it.
            while (i < line.size() && line[i] == '"') {
                // After "a"" the count has gone 1, 2, 3: a quote is added and the count returns to
                // 0, so the text that follows is outside quotes.
                if (++quotes == 3) {
                    current += '"';
                    quotes = 0;
                }
                ++i;
            }
            // A closed pair starts afresh; otherwise a later quote in the same argument would
            // count as the third of a run instead of opening a new group.
            if (quotes == 2) quotes = 0;
        } else {
            current += c;
            backslashes = 0;
            started = true;
            ++i;
        }
    }
    // The last argument has no blank behind it to push it. A quote left open is accepted: the text
    // up to the end of the line is the argument.
    if (started) arguments.push_back(current);
    return arguments;
}

// Only backslashes count, so a path typed with forward slashes has to be converted first, as
// ParseSetupOptions does for /DIR. "C:folder" fails because its third character is not a
// backslash.
bool IsFullPath(const std::string& path) {
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       path[2] == '\\';
    return drive || path.rfind("\\\\", 0) == 0;
}

TSetupOptions ParseSetupOptions(const std::vector<std::string>& arguments) {
    TSetupOptions options;
    // Keeps the first error only; later ones do not overwrite it.
    auto fail = [&options](const std::string& error) {
        if (options.Error.empty()) options.Error = error;
    };
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument[0] != '/') {
            fail("Unexpected argument " + Quoted(argument) + ": options begin with /");
            continue;
        }
        // Only the first "=" divides, so /DIR=C:\a=b has the value C:\a=b. Without one, find gives
        // npos and substr(0, npos) takes the whole argument as the name.
        const size_t equals = argument.find('=');
        const std::string written = argument.substr(0, equals);
        const std::string name = Upper(written.substr(1));
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? argument.substr(equals + 1) : std::string();

        // At most one of these two pointers gets set, and it decides below how the value is
        // treated; if both stay null the name is unknown.
        bool* flag = nullptr;
        std::optional<std::string>* text = nullptr;
        if (name == "SILENT") flag = &options.Silent;
        else if (name == "VERYSILENT") flag = &options.VerySilent;
        else if (name == "NOICONS") flag = &options.NoIcons;
        else if (name == "OVERWRITE") flag = &options.Overwrite;
        else if (name == "?" || name == "HELP") flag = &options.Help;
        else if (name == "DIR") text = &options.Dir;
        else if (name == "KEYFILE") text = &options.KeyFile;
        else if (name == "LOG") text = &options.Log;

        if (flag) {
            // Any "=" is refused here, even with nothing after it: /SILENT= is an error and leaves
            // the flag as it was.
            if (hasValue) fail("The option " + written + " takes no value");
            else *flag = true;
        } else if (text) {
            // /LOG alone asks for the log in its usual place.
            if (value.empty() && name != "LOG") fail("The option " + written + " needs a value: " + written + "=\"...\"");
            else *text = name == "DIR" ? WithBackslashes(value) : value;
        } else {
            // Only the name: whatever follows "=" might be something not meant for a log.
            fail("Unknown option " + written);
        }
    }
    return options;
}

// Writes the options in a fixed order, not in the order they were typed, and leaves Error out. An
// empty Log comes out as plain /LOG, which parses back to the same empty text.
std::string LoggedCommandLine(const TSetupOptions& options) {
    std::string line;
    auto add = [&line](const std::string& part) { line += (line.empty() ? "" : " ") + part; };
    if (options.Silent) add("/SILENT");
    if (options.VerySilent) add("/VERYSILENT");
    if (options.Dir) add("/DIR=" + Quoted(*options.Dir));
    if (options.NoIcons) add("/NOICONS");
    if (options.Overwrite) add("/OVERWRITE");
    if (options.KeyFile) add("/KEYFILE=" + Quoted(*options.KeyFile));
    if (options.Log) add(options.Log->empty() ? std::string("/LOG") : "/LOG=" + Quoted(*options.Log));
    if (options.Help) add("/HELP");
    return line;
}

// A literal is broken off after a hex escape when the next letter is itself a hex digit, as in
// \x9E followed by e: the escape would otherwise swallow that letter too. Keep these breaks when
// editing the text.
std::string SetupHelpText() {
    return
        "Pou\x9Eit\xED: setup.exe [volby]\r\n"
        "\r\n"
        "/SILENT - instalace bez ot\xE1zek: uk\xE1\x9E" "e se jen str\xE1nka kop\xEDrov\xE1n\xED s pr\xF9" "b\xEChem a okno se na konci samo zav\xF8" "e\r\n"
        "/VERYSILENT - instalace bez jak\xE9hokoli okna\r\n"
        "/DIR=\"cesta\" - c\xEDlov\xFD adres\xE1\xF8 m\xEDsto adres\xE1\xF8" "e z install.ini; chyb\xECj\xED" "c\xED adres\xE1\xF8" "e se vytvo\xF8\xED bez dotazu\r\n"
        "/NOICONS - bez z\xE1stupc\xF9 v nab\xED" "dce Start\r\n"
        "/OVERWRITE - existuj\xED" "c\xED soubory se p\xF8" "ep\xED\x9A\xED; jinak je tich\xE1 instalace ponech\xE1\r\n"
        "/KEYFILE=\"soubor\" - kl\xED\xE8 \x9Aifrovan\xE9ho archivu: prvn\xED \xF8\xE1" "dek souboru\r\n"
        "/LOG=\"soubor\" - z\xE1znam o pr\xF9" "b\xEChu v UTF-8; tich\xE1 instalace jej bez /LOG p\xED\x9A" "e do do\xE8" "asn\xE9ho adres\xE1\xF8" "e\r\n"
        "/? nebo /HELP - tato n\xE1pov\xEC" "da\r\n"
        "\r\n"
        "Hodnoty s mezerami pat\xF8\xED do uvozovek; zp\xECtn\xE9 lom\xEDtko t\xECsn\xEC p\xF8" "ed uvozovkou ji ru\x9A\xED.\r\n"
        "\r\n"
        "N\xE1vratov\xE9 k\xF3" "dy:\r\n"
        "0 - nainstalov\xE1no\r\n"
        "1 - instalaci nelze spustit: chyb\xED nebo je chybn\xFD install.ini, chyb\xED archiv nebo to nen\xED archiv, nezn\xE1m\xE1 volba\r\n"
        "2 - pr\xF9vodce byl ukon\xE8" "en nebo n\xECkter\xFD dialog zru\x9A" "en p\xF8" "ed dokon\xE8" "en\xEDm instalace\r\n"
        "3 - instalace selhala p\xF8i kop\xEDrov\xE1n\xED: po\x9Akozen\xFD blok, chyb\xECj\xED" "c\xED segment, soubor nelze zapsat\r\n"
        "4 - c\xEDlov\xFD adres\xE1\xF8 nelze vytvo\xF8it nebo do n\xECj zapisovat\r\n"
        "5 - archiv je \x9Aifrovan\xFD a kl\xED\xE8 nebyl zad\xE1n nebo je chybn\xFD";
}
