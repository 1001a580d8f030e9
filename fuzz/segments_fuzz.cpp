// A split archive: the input is cut into segment files at every separator (see
// harness.h), each with its block check values made right, and extracted from the
// first segment on; then the second segment is opened on its own, as a user may.
// A prompt for a missing or wrong segment is answered once with the name proposed,
// then cancelled, so that the wrong-segment path runs without a person.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archiver/writer_segment_names.h"
#include "fuzz_sandbox.h"
#include "harness.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzbox::Clean();
    const auto pieces = fuzzharness::SplitAt(data, size, fuzzharness::kSegmentSeparator, 8);
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::vector<uint8_t> image = pieces[i];
        fuzzharness::FixBlockChecks(image, fuzzharness::kKey);
        fuzzharness::WriteScratchFile(WriterSegmentName("C:\\in.arc", static_cast<uint16_t>(i + 1)), image.data(),
                                      image.size());
    }
    {
        auto x = fuzzharness::NewExtractor("C:\\in.arc");
        int asked = 0;
        x->OnLocateSegment = [&asked](TComponent*, int32_t, std::string&) {
            if (++asked > 1) throw EAbort();
        };
        x->OnLocateLastSegment = [&asked](TComponent*, std::string&) {
            if (++asked > 1) throw EAbort();
        };
        fuzzharness::RunAll(*x);
    }
    if (pieces.size() > 1) {
        auto x = fuzzharness::NewExtractor(WriterSegmentName("C:\\in.arc", 2));
        x->SetOptions(x->Options() + TOptions{oOpenSingleSegment});
        fuzzharness::RunAll(*x);
    }
    fuzzbox::CheckNoTemporaryFiles();
    return 0;
}
