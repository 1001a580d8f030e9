// What list, test and extract share: the options that open an archive (key, prompts
// for missing segments) and how they are put on the extractor.
#pragma once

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
// The key is wiped from memory when the extractor goes.
class TReaderSession {
public:
    TReaderSession(const std::string& archiveArgument, TParsedArgs& parsed);
    ~TReaderSession();
    TReaderSession(const TReaderSession&) = delete;
    TReaderSession& operator=(const TReaderSession&) = delete;

    TExtractor& Extractor() { return *extractor_; }

private:
    std::string key_;
    // Finds an archive behind a self-extracting executable's code.
    std::unique_ptr<TCustomSFXGenerator> sfx_;
    std::unique_ptr<TExtractor> extractor_;
};
