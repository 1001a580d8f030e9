// The run log of setup.exe: one UTF-8 line per step, written at once so that a run
// that is killed loses nothing. It lives where an administrator names it (/LOG) or,
// for an unattended run, in the user's temporary folder, which other users may share
// (TEMP set to C:\Temp, runs as another account): an existing file of the log's name
// is never written through, as it may be a link planted to make us overwrite
// something else.
#pragma once

#include <string>

class TRunLog {
public:
    TRunLog() = default;
    TRunLog(const TRunLog&) = delete;
    TRunLog& operator=(const TRunLog&) = delete;
    ~TRunLog();

    // Makes the log as a new file at path, or beside it as "name (2).log" and so on
    // when a file of that name exists; with an empty path, or when no file can be
    // made there, a new file in the temporary folder under DefaultLogFileName. The
    // first line says when the log is not where it was asked for. False when no log
    // at all could be made.
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != nullptr; }
    // The file the log went to (ANSI code page).
    const std::string& Path() const { return path_; }

    // One line of text in the ANSI code page, the time of day in front. Nothing
    // happens when the log is not open.
    void Line(const std::string& text);

private:
    bool CreateNew(const std::string& path);
    bool CreateBeside(const std::string& path);
    bool CreateInTemporaryFolder();

    void* handle_ = nullptr;
    std::string path_;
};

// The text with every control character written as \xNN, so that no value can
// start a new line of the log or hide what follows it.
std::string EscapedForLog(const std::string& text);

// "Varnel HTML Editor Setup YYYY-MM-DD HH-MM-SS.log" for the given local time.
std::string DefaultLogFileName(int year, int month, int day, int hour, int minute, int second);
