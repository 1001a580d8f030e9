// A file stream that reads ahead: the archive is read field by field and block by
// block, and each of those small reads would otherwise be a system call of its own.
// Positions are the file's own, exactly as without the buffer, so that record
// offsets, segment ends and the start behind a self-extracting stub stay exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/read_buffer.h"
#include "platform/stream.h"

class TReadAheadFileStream : public TFileStream {
public:
    TReadAheadFileStream(const std::string& fileName, uint16_t mode);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

    // Bytes read from the file at most in one go.
    static constexpr int32_t kCapacity = 128 * 1024;
    // What a read after a jump fetches: a record, not the data it is about to skip.
    static constexpr int32_t kAfterJump = 4 * 1024;

private:
    // Fills the buffer at position_, with want bytes at most; false at the file's end.
    // Reads are made at a position: a jump costs no system call of its own.
    bool Fill(int32_t want);
    // Brings the file's own position to position_ before a write.
    bool PlaceFile();

    static constexpr int64_t kUnknown = -1;

    TReadBuffer buffer_;
    int64_t position_ = 0;     // where the next transfer begins
    int64_t filePosition_ = 0; // where the file itself stands; kUnknown after a read
};
