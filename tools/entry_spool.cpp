/*
 * Keeps entries as records laid end to end in one stream and reads them back from its start. Add
 * appends at the current position, which therefore doubles as the size of the data. Once that
 * reaches kMemoryBytes, the bytes move to a temporary file and later calls use the file through
 * the same pointer. ForEach rewinds, reads count_ records and returns to the end, so that Add can
 * go on.
 */
#include "tools/entry_spool.h"

#include <cstdio>
#include <vector>

namespace {

// A stream over a C file: the unnamed temporary file of std::tmpfile, which the system
// removes when it is closed or the process ends.
class TStdioStream : public TStream {
public:
    explicit TStdioStream(std::FILE* file) : file_(file) {}
    ~TStdioStream() override { std::fclose(file_); }
    int32_t Read(void* buffer, int32_t count) override {
        return count <= 0 ? 0 : static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
    }
    int32_t Write(const void* buffer, int32_t count) override {
        return count <= 0 ? 0 : static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_));
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
        if (std::fseek(file_, static_cast<long>(offset), whence) != 0) return -1;
        return static_cast<int64_t>(std::ftell(file_));
    }

private:
    std::FILE* file_;
};

}  // namespace

TEntrySpool::TEntrySpool() : records_(std::make_unique<TMemoryStream>()) {}

TEntrySpool::~TEntrySpool() = default;

void TEntrySpool::Add(const TFileEntry& entry) {
    WriteEntryRecord(*records_, entry);
    ++count_;
    if (inFile_ || fileTried_ || records_->Position() < kMemoryBytes) return;
    // Where no temporary file can be made, the records stay in memory.
    fileTried_ = true;
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return;
    auto spilled = std::make_unique<TStdioStream>(file);
    const int64_t size = records_->Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Reading starts at the first byte, while the file is left standing behind the last one, where
    // the next Add has to write.
    records_->SetPosition(0);
    records_->ReadBuffer(bytes.data(), static_cast<int32_t>(size));
    spilled->WriteBuffer(bytes.data(), static_cast<int32_t>(size));
    records_ = std::move(spilled);
    inFile_ = true;
}

void TEntrySpool::ForEach(const std::function<void(const TFileEntry&)>& visit) {
    const int64_t end = records_->Position();
    records_->SetPosition(0);
    // One object is refilled for each record: visit must copy what it wants to keep, and must not
    // call Add, which would write at the reading position.
    TFileEntry entry;
    for (size_t i = 0; i < count_; ++i) {
        ReadEntryRecord(*records_, entry);
        visit(entry);
    }
    records_->SetPosition(end);
}
