// Opens, lists and extracts an archive made of arbitrary bytes. The engine must not
// crash, hang, leak or touch anything outside its scratch folder, whatever it reads.
// A second extractor then goes over what the first one left, as a rerun would: it
// keeps the file directory and lists on opening, and updates the files that exist.
#include <cstddef>
#include <cstdint>

#include "fuzz_sandbox.h"
#include "harness.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzbox::Clean();
    fuzzharness::WriteScratchFile("C:\\in.arc", data, size);
    fuzzharness::RunAll(*fuzzharness::NewExtractor("C:\\in.arc"));
    {
        auto again = fuzzharness::NewExtractor("C:\\in.arc");
        again->SetOptions(again->Options() + TOptions{oEnumerateAfterOpen, oMaintainFileDirectory});
        again->SetRestoreAction(raUpdate);
        try {
            again->ExtractAll();
        } catch (const Exception&) {
        }
        again->Close();
    }
    fuzzbox::CheckNoTemporaryFiles();
    return 0;
}
