// Path texts as the engine handles them: Windows-style names whose folder separator
// is '\' and whose drive ends in ':'. Nothing here touches the file system.
#pragma once

#include <cstdint>
#include <string>

// The text without its last character when that is '\'.
std::string RemoveTrailingBackslash(const std::string& path);
// The text with '\' added when it is non-empty and does not end in one.
std::string AppendTrailingBackslash(const std::string& path);

// "C:" for "C:\dir\x"; "\\server\share" for "\\server\share\dir\x"; else "".
std::string ExtractFileDrive(const std::string& fileName);
// Everything up to and including the last '\' or ':' ("" when there is none).
std::string ExtractFilePath(const std::string& fileName);
// Everything after the last '\' or ':' (the whole text when there is none).
std::string ExtractFileName(const std::string& fileName);
// True when the name begins with a drive: a character and ':'.
bool HasDrive(const std::string& name);
// The folders of a stored name without the drive it may begin with (the letter, the
// colon and the backslashes after them): "Data\x\" for "C:\Data\x\a.txt", "docs\"
// for "docs\a.txt", "" for "C:a.txt".
std::string StoredFoldersWithoutDrive(const std::string& storedName);
// From the last '.' to the end, unless a '\' or ':' follows that '.'; else "".
std::string ExtractFileExt(const std::string& fileName);

// ASCII-only upper-casing: only 'a' to 'z' change, so code-page bytes stay as they are.
std::string UpperCaseAscii(std::string text);

// True when the extension, upper-cased, is ".EXE".
bool IsExecutableFile(const std::string& fileName);

// A display form of the name of at most about limit characters: leading folders are
// replaced by "...\", a name that alone exceeds the limit is cut and ends in "...".
// Names shorter than limit come back unchanged; some results can exceed limit.
std::string ShortenPath(const std::string& fileName, int32_t limit);

int32_t MinInt(int32_t a, int32_t b);

// Splits a signed length as blocks store it: nonNegative := value >= 0, magnitude :=
// |value|. The one value without a 32-bit magnitude, -2^31, gives 2^31 - 1 so that
// the magnitude is never negative.
void SplitSignedLength(int32_t value, bool& nonNegative, int32_t& magnitude);
