/*
 * Loads an executable stub into memory and patches its reserved digit strings, so that a reader
 * can find an archive written right behind it. The constructor does all the checking and patching:
 * it reads the file, locates both strings with Find and overwrites their digits through Fill.
 * Write then only copies the finished bytes, so a constructed object can be written repeatedly.
 */
#include "archiver/sfx_stub.h"

#include <algorithm>
#include <cstring>

#include "archiver/archive_writer.h"
#include "platform/source_node.h"

namespace {

// Stubs are small programs; anything this large is not one.
constexpr int64_t kMaxStubSize = 16 * 1024 * 1024;

}  // namespace

TSfxStub::TSfxStub(const std::string& fileName) : fileName_(fileName) {
    const std::string shown = platform::ShownPath(fileName);
    try {
        TFileStream in(fileName, fmOpenRead | fmShareDenyWrite);
        const int64_t size = in.Size();
        // Checked before the buffer is allocated; the limit also keeps the int32_t casts here and
        // in Write in range.
        if (size > kMaxStubSize) throw EArchiveWriter("The stub " + shown + " is larger than 16 MiB");
        bytes_.resize(static_cast<size_t>(size));
        if (size > 0) in.ReadBuffer(bytes_.data(), static_cast<int32_t>(size));
    } catch (const EArchiveWriter&) {
        // The size refusal already has its full wording, so it bypasses the handler below.
        throw;
    } catch (const Exception& e) {
        std::string reason = platform::ReadFailureReason(fileName);
        throw EArchiveWriter("Cannot read the stub " + shown + ": " + (reason.empty() ? e.Message() : reason));
    }
    // The length test comes first, so an empty or one-byte file is refused without indexing past
    // its end.
    if (bytes_.size() < 2 || bytes_[0] != 'M' || bytes_[1] != 'Z')
        throw EArchiveWriter("The stub " + shown + " is not a Windows executable");
    codeSize_ = Find("SFXCodeSize");
    tagInfoSize_ = Find("TagInfoSize");
    if (codeSize_.empty() || tagInfoSize_.empty())
        throw EArchiveWriter("The stub " + shown +
                             " does not reserve the version strings SFXCodeSize and TagInfoSize (decimal digits such "
                             "as \"0000000000\") that tell a reader where the archive begins");
    // The archive follows the stub directly: no tag block.
    for (const auto& field : codeSize_) Fill(bytes_, field, Size(), "SFXCodeSize");
    for (const auto& field : tagInfoSize_) Fill(bytes_, field, 0, "TagInfoSize");
}

// Version strings are UTF-16: the name, its terminating zero, padding to a 4-byte
// boundary, then the value. A reserved value is a run of decimal digits.
std::vector<TSfxStub::Field> TSfxStub::Find(const std::string& name) const {
    std::vector<uint8_t> key;
    for (char c : name) {
        key.push_back(static_cast<uint8_t>(c));
        key.push_back(0);
    }
    // The terminating zero in the key keeps a longer name that merely starts with this one from
    // matching.
    key.push_back(0);
    key.push_back(0);
    std::vector<Field> fields;
    auto at = bytes_.begin();
    while ((at = std::search(at, bytes_.end(), key.begin(), key.end())) != bytes_.end()) {
        size_t p = static_cast<size_t>(at - bytes_.begin()) + key.size();
        if (p + 1 < bytes_.size() && bytes_[p] == 0 && bytes_[p + 1] == 0) p += 2;
        size_t width = 0;
        while (p + 2 * width + 1 < bytes_.size() && bytes_[p + 2 * width] >= '0' && bytes_[p + 2 * width] <= '9' &&
               bytes_[p + 2 * width + 1] == 0)
            ++width;
        // A name without digits after it is passed over; every other occurrence is kept, and the
        // constructor fills them all.
        if (width > 0) fields.push_back({p, width});
        ++at;
    }
    return fields;
}

// Overwrites digits in place, so the stub's size and the other fields' offsets stay valid. With
// Width 10, 123456 becomes 0000123456; with Width 5 it raises.
void TSfxStub::Fill(std::vector<uint8_t>& bytes, const Field& field, int64_t value, const char* name) {
    std::string digits = std::to_string(value);
    if (digits.size() > field.Width)
        throw EArchiveWriter(std::string("The stub reserves too few digits for ") + name);
    digits.insert(0, field.Width - digits.size(), '0');
    for (size_t i = 0; i < field.Width; ++i) {
        bytes[field.Offset + 2 * i] = static_cast<uint8_t>(digits[i]);
        bytes[field.Offset + 2 * i + 1] = 0;
    }
}

void TSfxStub::Write(TStream& out) const {
    if (!bytes_.empty()) out.WriteBuffer(bytes_.data(), static_cast<int32_t>(bytes_.size()));
}
