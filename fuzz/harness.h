// What the fuzz targets share: an extractor that never waits for a person, the run
// of every operation over an archive in the scratch folder, and the repair of block
// check values that lets damaged bytes reach deciphering and inflating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archiver/extractor.h"

namespace fuzzharness {

// The key of every enciphered seed; the extractor is given it whenever it asks.
inline const std::string kKey = "fuzzing-key-123";

// Between the segment files of one input of the segment target: text that no
// archive made by the writer contains.
inline const std::string kSegmentSeparator = "\n--next-segment--\n";

// An extractor whose dialogs answer at once: a message is acknowledged and every
// question is cancelled, so no input can make it wait on a terminal.
class TFuzzExtractor : public TExtractor {
public:
    using TExtractor::TExtractor;

protected:
    int MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) override;
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool PasswordQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool QueryText(const std::string&, std::string&) override { return false; }
    bool QueryDirectory(std::string&) override { return false; }
};

// A fresh extractor for archiveName (a Windows-style path in the scratch folder),
// extracting below C:\out, overwriting, going on after a failed file, with the key
// given and every disk or segment prompt answered with the silent abort.
std::unique_ptr<TFuzzExtractor> NewExtractor(const std::string& archiveName);

// Lists, extracts and (when check is set) tests the archive, then closes it; the
// engine's own failures are expected, anything else escapes.
void RunAll(TFuzzExtractor& x, bool check = false);

// Writes bytes to a file of the scratch folder, named as the engine would name it.
void WriteScratchFile(const std::string& windowsName, const uint8_t* data, size_t size);

// Walks one segment file's image as the reader does (header, then records each
// followed by its blocks) and gives every block the check value the reader will
// compute, deciphering with key where the record says so. Stops quietly where the
// image no longer parses.
void FixBlockChecks(std::vector<uint8_t>& image, const std::string& key);

// Cuts data at every occurrence of separator; at most limit pieces (the last one
// keeps the rest).
std::vector<std::vector<uint8_t>> SplitAt(const uint8_t* data, size_t size, const std::string& separator,
                                          size_t limit);

}  // namespace fuzzharness
