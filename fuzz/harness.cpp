/*
 * Drives the extractor over archives in the scratch folder without anyone to answer it, and
 * rewrites the block check values of a damaged archive image. A target writes its input with
 * WriteScratchFile, gets a prepared extractor from NewExtractor and hands it to RunAll.
 * FixBlockChecks works on the image in memory, so it has to run before the image is written out.
 */
#include "harness.h"

#include <cstdio>
#include <cstring>

#include "archiver/support/checksum.h"
#include "crypto/blowfish.h"
#include "fuzz_sandbox.h"
#include "platform/drive_map.h"
#include "platform/exceptions.h"

namespace fuzzharness {

int TFuzzExtractor::MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) { return mrOk; }

std::unique_ptr<TFuzzExtractor> NewExtractor(const std::string& archiveName) {
    // Called for its effect: the first call makes the scratch folder and maps drive C: to it,
    // which the paths below rely on.
    fuzzbox::Root();
    std::unique_ptr<TFuzzExtractor> x(TArchiverRoot::Create<TFuzzExtractor>(nullptr));
    x->SetFileName(archiveName);
    x->SetExtractPath("C:\\out");
    x->SetRestoreAction(raOverwrite);
    x->SetErrorAction(eaContinue);
    x->OnRequestCryptKey = [](TComponent*, std::string& key) { key = kKey; };
    x->OnInsertDisk = [](TComponent*, int32_t, std::string&) { throw EAbort(); };
    x->OnInsertLastDisk = [](TComponent*, std::string&) { throw EAbort(); };
    x->OnLocateSegment = [](TComponent*, int32_t, std::string&) { throw EAbort(); };
    x->OnLocateLastSegment = [](TComponent*, std::string&) { throw EAbort(); };
    return x;
}

void RunAll(TFuzzExtractor& x, bool check) {
    // Each operation has its own try, so an archive that fails to list is still extracted, and
    // Close is reached after each engine failure.
    try {
        x.EnumerateFiles();
    } catch (const Exception&) {
    }
    try {
        x.ExtractAll();
    } catch (const Exception&) {
    }
    if (check) {
        try {
            x.CheckAll();
        } catch (const Exception&) {
        }
    }
    x.Close();
}

void WriteScratchFile(const std::string& windowsName, const uint8_t* data, size_t size) {
    const std::string native = platform::ToNativePath(windowsName);
    std::FILE* f = std::fopen(native.c_str(), "wb");
    // Aborting keeps a run from going on with a missing or partial input file.
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

namespace {

int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    // Reads little-endian, highest byte first: 01 02 00 00 gives 513. The caller must have checked
    // that four bytes are there.
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return static_cast<int32_t>(v);
}

void PutIntAt(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The plain bytes of an enciphered block as the extractor's built-in deciphering
// makes them: Blowfish in ECB over the stored bytes but the last, a short last unit
// filled with zeros; the last byte counts the pad bytes cut off the end. False when
// the block is one the extractor refuses before checking it.
bool Decipher(TBlowFish& cipher, const uint8_t* block, int32_t size, std::vector<uint8_t>& plain) {
    if (size < 1) return false;
    const int32_t cipherBytes = size - 1;
    const uint8_t pad = block[cipherBytes];
    if (pad > cipherBytes) return false;
    // A block of 14 bytes has 13 cipher bytes, for which 16 are set aside. With a pad count of 3,
    // the resize at the end leaves 10.
    plain.assign(static_cast<size_t>((cipherBytes + 7) / 8 * 8), 0);
    if (cipherBytes > 0) std::memcpy(plain.data(), block, static_cast<size_t>(cipherBytes));
    bool chained = false;
    for (size_t done = 0; done < plain.size();) {
        // Both the limit of 4096 and the size of plain are multiples of 8, so the cipher adds no
        // padding and cannot write past the end of plain.
        const size_t chunk = std::min<size_t>(TCrypto::MaxInputLength, plain.size() - done);
        cipher.InputLength = static_cast<uint16_t>(chunk);
        cipher.InputPointer = plain.data() + done;
        cipher.OutputPointer = plain.data() + done;
        // The first call builds the key schedule and the later ones reuse it.
        cipher.Decrypt(chained);
        chained = true;
        done += chunk;
    }
    plain.resize(static_cast<size_t>(cipherBytes - pad));
    return true;
}

}  // namespace

void FixBlockChecks(std::vector<uint8_t>& image, const std::string& key) {
    TBlowFish cipher(nullptr);
    cipher.InputType = TSourceType::SourceByteArray;
    cipher.CipherMode = TCipherMode::ECBMode;
    cipher.SetKey(key);
    std::vector<uint8_t> plain;

    const auto fits = [&](size_t at, int64_t count) {
        // The count is compared first so that the subtraction cannot wrap, and no sum is formed
        // that could overflow. In an image of 100 bytes, 20 bytes at 90 fail because 90 > 80.
        return count >= 0 && static_cast<uint64_t>(count) <= image.size() && at <= image.size() - count;
    };
    if (!fits(0, kHeaderFixedSize)) return;
    const int32_t comment = IntAt(image, kHeaderFixedSize - 4);
    if (!fits(kHeaderFixedSize, comment)) return;
    size_t at = static_cast<size_t>(kHeaderFixedSize) + static_cast<size_t>(comment);
    while (fits(at, kEntryFixedSize)) {
        const int32_t nameLength = IntAt(image, at);
        if (!fits(at, static_cast<int64_t>(kEntryFixedSize) + nameLength)) return;
        const size_t name = static_cast<size_t>(nameLength);
        // The fields behind the name shift by its length, so it is added to their fixed offsets.
        const uint8_t flags = image[at + kEntryFlagsOffset + name];
        const int32_t fileSize = IntAt(image, at + kEntryFileSizesOffset + name);
        const int32_t partStored = IntAt(image, at + kEntryPartSizesOffset + 4 + name);
        at += kEntryFixedSize + name;
        if (fileSize == 0 || (flags & efFolder) != 0) {
            // This may step past the end of the image; the loop condition then ends the walk.
            if (partStored > 0) at += static_cast<size_t>(partStored);
            continue;
        }
        int64_t sum = 0;
        // A file with content has at least one block, whatever its stored size says.
        do {
            if (!fits(at, kBlockHeadSize)) return;
            const int32_t length = IntAt(image, at);
            // This value has no positive counterpart in 32 bits, so negating it would overflow.
            if (length == INT32_MIN) return;
            // The sign does not count towards the size: 500 and -500 are both followed by 500
            // bytes.
            const int32_t size = length < 0 ? -length : length;
            if (!fits(at + kBlockHeadSize, size)) return;
            const uint8_t* data = image.data() + at + kBlockHeadSize;
            uint32_t check = 0;
            if ((flags & efEncrypted) != 0) {
                // An enciphered block is checked over its plain bytes, any other over the bytes as
                // stored. A block that Decipher refuses gets 0.
                if (Decipher(cipher, data, size, plain))
                    check = ~BlockChecksum(0xFFFFFFFFu, plain.data(), static_cast<int32_t>(plain.size()));
            } else {
                check = ~BlockChecksum(0xFFFFFFFFu, data, size);
            }
            PutIntAt(image, at + 4, check);
            at += kBlockHeadSize + static_cast<size_t>(size);
            // The stored size covers block heads as well as data, so both are counted.
            sum += kBlockHeadSize + static_cast<int64_t>(size);
        } while (sum < partStored);
    }
}

std::vector<std::vector<uint8_t>> SplitAt(const uint8_t* data, size_t size, const std::string& separator,
                                          size_t limit) {
    std::vector<std::vector<uint8_t>> pieces;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    // The limit leaves room for the rest: with limit 3, a|b|c|d cut at | gives a, b and c|d.
    // Without a separator, the whole input is the single piece.
    while (pieces.size() + 1 < limit) {
        const size_t hit = all.find(separator, from);
        if (hit == std::string_view::npos) break;
        pieces.emplace_back(data + from, data + hit);
        from = hit + separator.size();
    }
    pieces.emplace_back(data + from, data + size);
    return pieces;
}

}  // namespace fuzzharness
