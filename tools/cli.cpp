/*
 * Turns a tool's raw arguments into options, paths and keys in the form the engine takes, and
 * turns engine text back into text for the user. ParseCommandLine comes first: it sorts the
 * arguments through ParseArgs, sets the code page, and only then converts the texts to it. That
 * code page is state held by the platform layer, and EnginePath and ReadKeyFile depend on it, so
 * they belong after ParseCommandLine. Mistakes in option syntax or numbers are thrown as EUsage,
 * while text that cannot be converted and unreadable key files give a plain Exception.
 */
#include "tools/cli.h"

#include <cctype>
#include <filesystem>
#include <limits>
#include <memory>

#include "crypto/secure_wipe.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "platform/locale_text.h"
#include "platform/source_node.h"
#include "platform/stream.h"
#include "platform/system.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// Sorts arguments by the three sets of known names, which include their dashes. Works on the text
// as given; no conversion happens here. List options may repeat and keep their order, while a
// second use of a value or flag option is refused.
TParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                      const std::set<std::string>& flagOptions, const std::set<std::string>& listOptions) {
    TParsedArgs parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so counts as positional, as does
        // everything after "--", even if it starts with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.Positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        // Only the long form splits at "=", and at the first one: "--out=a=b" gives the name
        // "--out" and the value "a=b". "-o=x" stays whole and is looked up as an option of that
        // name.
        if (const size_t eq = arg.find('='); eq != std::string::npos && arg.compare(0, 2, "--") == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        if (listOptions.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) throw EUsage(name + " needs a value");
                // The next argument is taken whatever it looks like, so a value may begin with a
                // dash. Advancing i keeps it from being parsed again.
                value = args[++i];
            }
            parsed.Lists[name].push_back(value);
            continue;
        }
        if (parsed.Has(name)) throw EUsage(name + " is given more than once");
        if (valueOptions.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) throw EUsage(name + " needs a value");
                value = args[++i];
            }
            // An inline empty value, as in "--name=", is stored as an empty string and still
            // counts as given.
            parsed.Values[name] = value;
        } else if (flagOptions.count(name) && !inlineValue) {
            parsed.Flags.insert(name);
        } else {
            // Also reached by a known flag written with a value, such as "--flag=1".
            throw EUsage("unknown option " + name);
        }
    }
    return parsed;
}

const char* const kCodePageHelp =
    "  --code-page N      names and the comment are in the Windows code page N (1250\n"
    "                     Central European, 1251 Cyrillic, 1252 Western, ...); by\n"
    "                     default the one Windows uses for this locale\n";

// The value set is taken by copy because "--code-page" is added to it, which gives each caller
// that option without listing it.
TParsedArgs ParseCommandLine(const std::vector<std::string>& args, std::set<std::string> valueOptions,
                             const std::set<std::string>& flagOptions, const std::set<std::string>& listOptions) {
    valueOptions.insert("--code-page");
    TParsedArgs parsed = ParseArgs(args, valueOptions, flagOptions, listOptions);
    // Chosen also when it is the system's own: on Windows the tool's names then go to
    // the wide functions, which say when the code page cannot spell a name where the
    // ANSI ones would hand out a look-alike.
    if (parsed.Values.count("--code-page")) {
        const auto codePage = static_cast<uint32_t>(ParseNumber(parsed.Values["--code-page"], "--code-page", 1, 65535));
        if (!platform::SetAnsiCodePage(codePage))
            throw EUsage("--code-page: " + std::to_string(codePage) +
                         " is no Windows code page that this system converts");
    } else {
        platform::SetAnsiCodePage(platform::AnsiCodePage());
    }
    // Built after the code page is settled, so that the message names the one the conversions
    // below use.
    const std::string lacks = " has a character that code page " + std::to_string(platform::AnsiCodePage()) + " lacks";
    for (auto& arg : parsed.Positional) {
        std::string ansi;
        if (!platform::ArgumentToAnsi(arg, ansi)) throw Exception("The argument " + ansi + lacks);
        arg.swap(ansi);
    }
    for (auto& [name, values] : parsed.Lists)
        for (auto& value : values) {
            std::string ansi;
            if (!platform::ArgumentToAnsi(value, ansi)) throw Exception("The value of " + name + lacks);
            value.swap(ansi);
        }
    for (auto& [name, value] : parsed.Values) {
        const bool secret = name == "--key";
        std::string ansi;
        const bool converted = platform::ArgumentToAnsi(value, ansi);
        // After the swap, value holds the converted text and ansi the original, so the wipe below
        // clears the original spelling of a key. Wiping before the swap would destroy the result
        // instead.
        value.swap(ansi);
        if (secret) crypto::SecureWipe(ansi);
        if (!converted) {
            // A key is never shown, not even in part.
            if (secret) crypto::SecureWipe(value);
            throw Exception(secret ? "The key" + lacks : "The value of " + name + lacks);
        }
    }
    return parsed;
}

std::string Shown(const std::string& text) { return platform::ToLocaleText(text); }

// Paths are rewritten first, while the text is still in the code page; the conversion to the
// locale comes last.
std::string ShownError(const std::string& text) { return Shown(platform::ShownPathsIn(text)); }

// Reads unsigned decimal digits with an optional K, M or G in powers of 1024: "64K" gives 65536.
// The range applies to the multiplied value, both ends included. A sign is not a digit, so "-5" is
// refused as no number.
int64_t ParseNumber(const std::string& text, const std::string& option, int64_t low, int64_t high) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    int64_t multiplier = 1;
    const std::string suffix = text.substr(digits);
    if (suffix == "K" || suffix == "k")
        multiplier = 1024;
    else if (suffix == "M" || suffix == "m")
        multiplier = 1024 * 1024;
    else if (suffix == "G" || suffix == "g")
        multiplier = 1024 * 1024 * 1024;
    else if (!suffix.empty())
        digits = 0;
    int64_t value = 0;
    // Fifteen digits stay below 10^15, so the loop cannot overflow int64_t.
    bool tooLarge = digits > 15;
    for (size_t i = 0; i < digits && !tooLarge; ++i) value = value * 10 + (text[i] - '0');
    if (digits == 0) throw EUsage(option + " takes a number, not '" + text + "'");
    // Dividing the limit avoids an overflowing multiplication: with G the largest value that
    // passes is 8589934591. Once tooLarge is set, the factor below becomes 1 for the same reason.
    if (!tooLarge && value > std::numeric_limits<int64_t>::max() / multiplier) tooLarge = true;
    value *= tooLarge ? 1 : multiplier;
    if (tooLarge || value < low || value > high)
        throw EUsage(option + " must lie between " + std::to_string(low) + " and " + std::to_string(high));
    return value;
}

namespace {

#ifdef _WIN32
// Makes a Windows path absolute against the current folder and resolves "." and "..".
std::string AbsoluteWindowsPath(std::string path) {
    for (auto& c : path)
        if (c == '/') c = '\\';
    std::string root;
    std::string rest;
    if (path.compare(0, 2, "\\\\") == 0) {
        // \\server\share is the root of a network name.
        size_t end = path.find('\\', 2);
        // The root runs to the backslash after the share: "\\server\share\a" splits into
        // "\\server\share" and "\a". Without a further backslash the whole path is the root.
        end = end == std::string::npos ? path.size() : path.find('\\', end + 1);
        root = path.substr(0, end == std::string::npos ? path.size() : end);
        rest = end == std::string::npos ? "" : path.substr(end);
    } else if (path.size() >= 2 && path[1] == ':' && (path.size() == 2 || path[2] == '\\')) {
        root = path.substr(0, 2);
        rest = path.substr(2);
    } else {
        const std::string current = platform::GetCurrentDirectory();
        root = current.substr(0, 2);
        rest = path.size() >= 1 && path[0] == '\\' ? path : current.substr(2) + "\\" + path;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        // The last part has no backslash after it, so npos is cut to the length; start then passes
        // the end and the loop stops.
        const size_t end = std::min(rest.find('\\', start), rest.size());
        const std::string part = rest.substr(start, end - start);
        if (part == "..") {
            // ".." at the root has nothing to remove and is dropped: "C:\..\a" becomes "C:\a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = root;
    for (const auto& part : parts) result += "\\" + part;
    // With no parts left the root gets its backslash, since "C:" alone would mean the current
    // folder of that drive.
    if (parts.empty()) result += "\\";
    return result;
}
#endif

}  // namespace

// Takes a path in the ANSI code page, as ParseCommandLine leaves it, and makes it absolute. "."
// and ".." are resolved by text alone, so the file need not exist and, outside Windows, a symbolic
// link before ".." is not followed.
std::string EnginePath(const std::string& argument) {
#ifdef _WIN32
    return AbsoluteWindowsPath(argument);
#else
    std::string nativeArgument;
    if (!platform::AnsiToLocaleText(argument, nativeArgument)) throw EFOpenError(argument);
    const std::filesystem::path native = std::filesystem::absolute(nativeArgument).lexically_normal();
    std::string text = native.string();
    // "dir/" and "dir" name the same folder; the engine wants no trailing separator.
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return platform::FromNativePath(text);
#endif
}

std::string DisplayPath(const std::string& enginePath) { return platform::ShownPath(enginePath); }

// Returns the first line of the file as a key in the ANSI code page. The intermediate copies are
// wiped as soon as they have been used, before the checks that may throw, and the error messages
// name the file but never the key.
std::string ReadKeyFile(const std::string& path) {
    std::string content;
    try {
        TFileStream in(EnginePath(path), fmOpenRead | fmShareDenyWrite);
        // A key is one short line; reading more would only copy secrets around.
        char buffer[256];
        const int32_t count = in.Read(buffer, sizeof buffer);
        content.assign(buffer, static_cast<size_t>(count));
        crypto::SecureWipe(buffer, sizeof buffer);
    } catch (const Exception&) {
        throw Exception("Cannot read the key file " + path);
    }
    // Stopping at either character handles both line endings: "abc\r\n" gives "abc". Without a
    // line break the whole content is the line.
    const size_t end = content.find_first_of("\r\n");
    std::string line = content.substr(0, end);
    crypto::SecureWipe(content);
    if (line.empty()) throw Exception("The first line of the key file " + path + " is empty");
    // The file is text of this system, as a key typed on it would be; the engine takes
    // it in the ANSI code page, as a key typed on Windows comes.
    std::string key;
    const bool converted = platform::LocaleTextToAnsi(line, key);
    // Must be settled before line is wiped, because the choice between the two errors below
    // depends on it.
    const bool encoded = converted || platform::IsLocaleText(line);
    crypto::SecureWipe(line);
    if (!converted) {
        // A failed conversion may have left part of the key here.
        crypto::SecureWipe(key);
        const std::string codePage = std::to_string(platform::AnsiCodePage());
        // Bytes that read as no character mean a file saved in another encoding (a
        // Windows editor's code page, typically), not a key this code page cannot hold.
        if (!encoded)
            throw Exception("The key file " + path + " is not text in this system's encoding (" +
                            platform::LocaleEncodingName() + "): save it as " + platform::LocaleEncodingName() +
                            " text, for example from code page " + codePage + " with: iconv -f CP" + codePage +
                            " -t " + platform::LocaleEncodingName() + " " + path + " > key-" +
                            platform::LocaleEncodingName() + ".txt");
        throw Exception("The first line of the key file " + path + " has a character that code page " + codePage +
                        " lacks; give the code page the key was made for with --code-page");
    }
    return key;
}

// Takes a descriptor number, such as 0 for standard input, not a FILE pointer.
bool IsTerminal(int stream) {
#ifdef _WIN32
    return _isatty(stream) != 0;
#else
    return isatty(stream) != 0;
#endif
}
