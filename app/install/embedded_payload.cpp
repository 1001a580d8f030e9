/*
 * Supplies the extractor for a stamped release and compares each archive with the stamp's digests
 * before its header is parsed. ReadHeader is the gate: it has Check identify the segment, rewinds
 * the stream and lets TExtractor read on from there. Every mismatch ends in RefuseRelease, which
 * keeps the first reason for the whole process and throws. The stamp has to be set before an
 * extractor is created, because the choice between the plain and the checking one is made at that
 * moment.
 */
#include "app/install/embedded_payload.h"

#include <vector>

#include "archiver/extractor.h"
#include "archiver/release_stamp.h"
#include "archiver/sfx_generator.h"
#include "archiver/support/paths.h"

namespace {

// Not owned: extractors keep a reference to the stamp, so it must outlive them.
const TReleaseStamp* gStamp = nullptr;
std::optional<std::string> gRefusal;
std::function<void(const std::string&, const std::string&)> gRefusalHandler;

// The digest of count bytes of the stream from offset on; false when the stream
// holds fewer.
bool DigestOf(TStream& stream, uint64_t offset, uint64_t count, TSha256::TDigest& digest) {
    if (stream.Size() < static_cast<int64_t>(offset + count)) return false;
    stream.Seek(static_cast<int64_t>(offset), SeekOrigin::Begin);
    TSha256 sha;
    std::vector<uint8_t> buffer(1 << 20);
    while (count > 0) {
        // Capped at the buffer's 1 MiB, which also keeps the cast to a signed 32-bit count in
        // range.
        const int32_t want = static_cast<int32_t>(std::min<uint64_t>(count, buffer.size()));
        const int32_t got = stream.Read(buffer.data(), want);
        // The stream ended or failed early; a digest of part of the data must not be handed out.
        if (got <= 0) return false;
        sha.Update(buffer.data(), static_cast<size_t>(got));
        count -= static_cast<uint64_t>(got);
    }
    digest = sha.Finish();
    return true;
}

class TReleaseExtractor : public TExtractor {
public:
    TReleaseExtractor(TCreateKey key, TComponent* owner, const TReleaseStamp& stamp)
        : TExtractor(key, owner), stamp_(stamp) {}

    const char* ClassName() const override { return "TExtractor"; }

protected:
    bool ReadHeader(TStream& stream, TArchiveHeader& header) override {
        // Probes of candidate segments read headers only; the file that is then opened
        // is the one checked.
        if (&stream != FArchiveStream.get() || FArchiveStreamSerial == checkedSerial_ || IsInnerArchive())
            return TExtractor::ReadHeader(stream, header);
        // Check moves the stream while hashing, so the position is kept and restored for the
        // header parser.
        const int64_t start = stream.Position();
        const int segment = Check(stream, start);
        stream.Seek(start, SeekOrigin::Begin);
        const bool read = TExtractor::ReadHeader(stream, header);
        // The content matched one segment's digest, but the header has to claim that same number
        // as well.
        if (read && static_cast<int>(header.SegmentNumber) != segment)
            RefuseRelease(FileName(), "\"" + FileName() + "\" is segment " + std::to_string(segment) +
                          " of the signed release but states that it is segment " +
                          std::to_string(header.SegmentNumber));
        // Stored last, so an exception on the way leaves this opening unchecked, while later
        // header reads with the same serial skip the hashing.
        checkedSerial_ = FArchiveStreamSerial;
        return read;
    }

    // The flag holds only during the base call and is cleared on an exception too, so a failed
    // opening does not leave it set for later archives.
    void OpenSolid() override {
        insideOpenSolid_ = true;
        try {
            TExtractor::OpenSolid();
        } catch (...) {
            insideOpenSolid_ = false;
            throw;
        }
        insideOpenSolid_ = false;
    }

private:
    // The unpacked content of a solid archive, a temporary file of the run's own
    // written from the checked archive.
    bool IsInnerArchive() {
        // The name is noted while OpenSolid runs and asFirstHalf is no longer in the state. It is
        // remembered because headers of that file may be read again after the flag is down.
        if (insideOpenSolid_ && !State().Contains(asFirstHalf)) innerName_ = FileName();
        return !innerName_.empty() && FileName() == innerName_;
    }

    // The segment of the release that the stream holds, checked byte for byte
    // against its digest; refuses anything else.
    int Check(TStream& stream, int64_t start) {
        const std::string name = "\"" + FileName() + "\"";
        TSha256::TDigest digest;
        if (stamp_.Kind == TReleaseKind::SingleFile) {
            // The archive is item 1 here, and it counts as segment 1.
            const TReleaseItem& archive = stamp_.Items[1];
            if (static_cast<uint64_t>(start) != archive.Offset)
                RefuseRelease(FileName(), "the archive inside " + name + " does not begin where the signed release put it");
            if (!DigestOf(stream, archive.Offset, archive.Length, digest) || digest != archive.Digest)
                RefuseRelease(FileName(), "the archive inside " + name + " is not the one the release was signed with");
            return 1;
        }
        const int64_t size = stream.Size();
        bool computed = false;
        // An item's index is its segment number. Lengths are compared first, so the file is hashed
        // only if one fits, and only once: if items 1 and 2 are both 1000 bytes long, the digest
        // computed for item 1 is reused for item 2.
        for (size_t k = 1; k < stamp_.Items.size(); ++k) {
            if (stamp_.Items[k].Length != static_cast<uint64_t>(size)) continue;
            if (!computed && !DigestOf(stream, 0, static_cast<uint64_t>(size), digest)) break;
            computed = true;
            if (digest == stamp_.Items[k].Digest) return static_cast<int>(k);
        }
        RefuseRelease(FileName(), name + " is not a segment of the archive the release was signed with");
    }

    const TReleaseStamp& stamp_;
    uint64_t checkedSerial_ = 0;
    bool insideOpenSolid_ = false;
    std::string innerName_;
};

}  // namespace

void SetReleaseStamp(const TReleaseStamp* stamp) { gStamp = stamp; }

TExtractor* CreateReleaseExtractor(TComponent* owner) {
    const TReleaseStamp* stamp = gStamp;
    if (!stamp) return TArchiverRoot::Create<TExtractor>(owner);
    TExtractor* extractor = TArchiverRoot::Create<TReleaseExtractor>(owner, *stamp);
    // The archive lies behind the wizard's own image, where its version strings say.
    if (stamp->Kind == TReleaseKind::SingleFile) extractor->SetSFXGenerator(new TCustomSFXGenerator(owner));
    return extractor;
}

// The reason is stored before the handler runs, so the handler can already read it through
// ReleaseRefusal. Later refusals keep the first reason and skip the handler, but still throw.
void RefuseRelease(const std::string& file, const std::string& reason) {
    if (!gRefusal) {
        gRefusal = reason;
        if (gRefusalHandler) gRefusalHandler(file, reason);
    }
    throw EReleaseRefused();
}

void SetReleaseRefusalHandler(std::function<void(const std::string& file, const std::string& reason)> handler) {
    gRefusalHandler = std::move(handler);
}

// Empty until the first refusal; nothing resets it afterwards.
const std::optional<std::string>& ReleaseRefusal() { return gRefusal; }
