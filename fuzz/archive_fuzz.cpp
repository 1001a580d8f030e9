// Opens, lists and extracts an archive made of arbitrary bytes. The engine must not
// crash, hang, leak or touch anything outside its scratch folder, whatever it reads.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "archiver/extractor.h"
#include "fuzz_sandbox.h"
#include "platform/exceptions.h"

namespace {

void Prepare(TExtractor& x) {
    x.SetFileName("C:\\in.arc");
    x.SetExtractPath("C:\\out");
    x.SetRestoreAction(raOverwrite);
    x.SetErrorAction(eaContinue);
    // Every question is answered without a person: one key, and no to the rest.
    x.OnRequestCryptKey = [](TComponent*, std::string& key) { key = "fuzzing-key-123"; };
    x.OnInsertDisk = [](TComponent*, int32_t, std::string&) { throw EAbort(); };
    x.OnInsertLastDisk = [](TComponent*, std::string&) { throw EAbort(); };
    x.OnLocateSegment = [](TComponent*, int32_t, std::string&) { throw EAbort(); };
    x.OnLocateLastSegment = [](TComponent*, std::string&) { throw EAbort(); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto root = fuzzbox::Root();
    fuzzbox::Clean();
    {
        std::FILE* f = std::fopen((root / "in.arc").c_str(), "wb");
        if (!f) return 0;
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::unique_ptr<TExtractor> x(TArchiverRoot::Create<TExtractor>(nullptr));
    Prepare(*x);
    try {
        x->EnumerateFiles();
    } catch (const Exception&) {
    }
    try {
        x->ExtractAll();
    } catch (const Exception&) {
    }
    x->Close();
    return 0;
}
