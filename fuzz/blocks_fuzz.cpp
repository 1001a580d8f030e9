// Extracts and tests an archive whose block check values are made right after the
// input was mutated, so that damaged block bytes get past the check and reach
// deciphering and inflating instead of being refused as a bad CRC.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_sandbox.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzbox::Clean();
    std::vector<uint8_t> image(data, data + size);
    fuzzharness::FixBlockChecks(image, fuzzharness::kKey);
    fuzzharness::WriteScratchFile("C:\\in.arc", image.data(), image.size());
    fuzzharness::RunAll(*fuzzharness::NewExtractor("C:\\in.arc"), true);
    fuzzbox::CheckNoTemporaryFiles();
    return 0;
}
