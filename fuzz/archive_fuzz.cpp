// Opens, lists and extracts an archive made of arbitrary bytes. The engine must not
// crash, hang, leak or touch anything outside its scratch folder, whatever it reads.
#include <cstddef>
#include <cstdint>

#include "fuzz_sandbox.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzbox::Clean();
    fuzzharness::WriteScratchFile("C:\\in.arc", data, size);
    fuzzharness::RunAll(*fuzzharness::NewExtractor("C:\\in.arc"));
    fuzzbox::CheckNoTemporaryFiles();
    return 0;
}
