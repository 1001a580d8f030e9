// What list, test and extract share: the options that open an archive (key, prompts
// for missing segments) and how they are put on the extractor.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "archiver/extractor.h"
#include "archiver/sfx_generator.h"
#include "tools/cli.h"

// Options every reading command takes.
inline const std::set<std::string> kReaderValueOptions{"--key-file", "--key"};
inline const std::set<std::string> kReaderFlagOptions{"--no-prompt"};

// The help lines of those options.
extern const char* const kReaderOptionsHelp;

// An extractor for the archive named on the command line, with the key (when given)
// answering the key request, and missing segments either asked for on the terminal
// or, with --no-prompt or without a terminal, an error naming the file looked for.
// An archive that is missing, no file or cannot be read is refused here with the
// system's reason. The key is wiped from memory when the extractor goes.
class TReaderSession {
public:
    TReaderSession(const std::string& archiveArgument, TParsedArgs& parsed);
    ~TReaderSession();
    TReaderSession(const TReaderSession&) = delete;
    TReaderSession& operator=(const TReaderSession&) = delete;

    TExtractor& Extractor() { return *extractor_; }

    // Runs an operation of the extractor and turns what would reach the user without
    // a file or a reason into a message that has both: the archive file that ended
    // early, the key that nobody could give.
    void Run(const std::function<void()>& operation);

    // The text an OnError handler prints for a failed entry.
    std::string FailureText(const std::exception& e);

private:
    std::string key_;
    // A failure that ends the run even where failing entries are passed over; the
    // handler that meets it stops the operation, and Run raises it.
    std::string fatal_;
    // Finds an archive behind a self-extracting executable's code.
    std::unique_ptr<TCustomSFXGenerator> sfx_;
    std::unique_ptr<TExtractor> extractor_;

public:
    // For OnError handlers: true when the failure must end the run (see fatal_).
    bool Fatal(const std::exception& e);
};
