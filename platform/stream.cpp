/*
 * Builds size queries and all-or-error transfers on the virtual Read, Write and Seek of a stream,
 * and implements those three over a growing byte vector.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

int64_t TStream::Size() {
    const int64_t here = Position();
    const int64_t end = Seek(0, SeekOrigin::End);
    Seek(here, SeekOrigin::Begin);
    return end;
}

// A short read throws after the stream has already moved on; a count of 0 never reaches Read.
void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count < 0) throw EWriteError();
    if (count != 0 && Write(buffer, count) != count) {
        const std::string text = WriteFailureText();
        if (text.empty()) throw EWriteError();
        throw EWriteError(text);
    }
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || position_ >= static_cast<int64_t>(data_.size())) return 0;
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(data_.size()) - position_));
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const auto end = static_cast<size_t>(position_) + static_cast<size_t>(count);
    // Writing beyond the end fills the gap with zeros: 2 bytes at position 10 of 4 make 12, with 4
    // to 9 zero.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int64_t>(end);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    int64_t base = 0;
    if (origin == SeekOrigin::Current) base = position_;
    if (origin == SeekOrigin::End) base = static_cast<int64_t>(data_.size());
    // Targets below 0 become 0, but one past the end is kept, where Read returns 0.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}
