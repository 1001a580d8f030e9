// A solid archive around a fuzzed inner archive: the first input byte chooses how
// the outer archive is written (compressed, enciphered, split into segments), the
// rest is the inner archive, whose block check values are made right. The outer one
// is written by the project's own writer, so every input reaches the unpacking of
// the solid stream and the reading of the inner archive from the temporary file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archiver/block_encoder.h"
#include "archiver/segment_writer.h"
#include "archiver/writer_segment_names.h"
#include "fuzz_sandbox.h"
#include "harness.h"
#include "platform/exceptions.h"

namespace {

enum : uint8_t { kCompressOuter = 1, kEncipherOuter = 2, kSplitOuter = 4 };

constexpr int32_t kOuterBlockSize = 1024;

void WriteOuter(uint8_t how, const std::vector<uint8_t>& inner) {
    const bool encipher = (how & kEncipherOuter) != 0;
    TSegmentSettings settings;
    settings.SegmentName = [](uint16_t n) { return WriterSegmentName("C:\\in.arc", n); };
    settings.Header.Signature = kArchiveSignature;
    settings.Header.Version = kHighestVersion;
    settings.Header.ArchiveId = 0x5eed;
    settings.Header.BlockSize = kOuterBlockSize;
    settings.Header.Flags = hfSolid;
    if ((how & kSplitOuter) != 0)
        settings.SegmentLimit = kHeaderFixedSize + kEntryFixedSize + 16 +
                                TBlockEncoder::MaxBlockBytes(kOuterBlockSize, encipher);
    settings.OverflowMessage = "too large";
    TSegmentWriter out(settings);
    TFileEntry entry;
    entry.Name = "solid.arc";
    entry.Attributes = 0x20;
    entry.FileDate = 45000;
    entry.Flags = encipher ? efEncrypted : 0;
    entry.FileSizes.Size = static_cast<int32_t>(inner.size());
    if (inner.empty()) {
        out.WriteEmptyEntry(entry);
    } else {
        TBlockEncoder encoder(kOuterBlockSize, (how & kCompressOuter) != 0 ? 6 : 0,
                              encipher ? fuzzharness::kKey : std::string());
        bool first = true;
        for (size_t done = 0; done < inner.size();) {
            const int32_t piece = static_cast<int32_t>(std::min<size_t>(kOuterBlockSize, inner.size() - done));
            int32_t blockBytes = 0;
            const uint8_t* block = encoder.Encode(inner.data() + done, piece, blockBytes);
            if (first) out.BeginFile(entry, blockBytes);
            first = false;
            out.WriteBlock(block, blockBytes, piece);
            done += static_cast<size_t>(piece);
        }
        out.EndFile();
    }
    out.Commit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzbox::Clean();
    std::vector<uint8_t> inner(data + 1, data + size);
    fuzzharness::FixBlockChecks(inner, fuzzharness::kKey);
    WriteOuter(data[0], inner);
    fuzzharness::RunAll(*fuzzharness::NewExtractor("C:\\in.arc"));
    fuzzbox::CheckNoTemporaryFiles();
    return 0;
}
