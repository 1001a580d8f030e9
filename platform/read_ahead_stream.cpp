#include "platform/read_ahead_stream.h"

#include <algorithm>
#include <cstring>

TReadAheadFileStream::TReadAheadFileStream(const std::string& fileName, uint16_t mode)
    : TFileStream(fileName, mode) {
    buffer_.Bytes.resize(kCapacity);
}

bool TReadAheadFileStream::PlaceFile() {
    if (filePosition_ == position_) return true;
    const int64_t placed = TFileStream::Seek(position_, SeekOrigin::Begin);
    if (placed != position_) {
        filePosition_ = placed;
        return false;
    }
    filePosition_ = placed;
    return true;
}

bool TReadAheadFileStream::Fill(int32_t want) {
    buffer_.Length = 0;
    buffer_.Start = position_;
    const int32_t got = ReadAt(position_, buffer_.Bytes.data(), want);
    filePosition_ = kUnknown;
    buffer_.Length = got;
    return got > 0;
}

int32_t TReadAheadFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const auto direct = [this](uint8_t* out, int32_t n) {
        const int32_t got = ReadAt(position_, out, n);
        filePosition_ = kUnknown;
        return got;
    };
    // Reading on from where the buffer ended is a sequential walk: read ahead in
    // full. After a jump (an entry passed over) fetch only what a record needs.
    const auto refill = [this](int32_t rest) {
        const bool onward = buffer_.Length > 0 && position_ == buffer_.End();
        return Fill(std::max(rest, onward ? kCapacity : kAfterJump));
    };
    return buffer_.ReadThrough(position_, static_cast<uint8_t*>(buffer), count, direct, refill);
}

int32_t TReadAheadFileStream::Write(const void* buffer, int32_t count) {
    // Writes are rare here (the header of an archive marked read-only): the buffer
    // is dropped so that no stale bytes are read back.
    buffer_.Length = 0;
    if (count <= 0) return 0;
    if (!PlaceFile()) return 0;
    const int32_t written = TFileStream::Write(buffer, count);
    filePosition_ += written;
    position_ += written;
    return written;
}

int64_t TReadAheadFileStream::Seek(int64_t offset, SeekOrigin origin) {
    int64_t target = 0;
    switch (origin) {
        case SeekOrigin::Begin: target = offset; break;
        case SeekOrigin::Current: target = position_ + offset; break;
        case SeekOrigin::End: {
            const int64_t end = TFileStream::Seek(0, SeekOrigin::End);
            if (end < 0) return end;
            filePosition_ = end;
            target = end + offset;
            break;
        }
    }
    // Moving is free: the file follows at the next transfer that needs it.
    if (target < 0) return -1;
    position_ = target;
    return position_;
}
