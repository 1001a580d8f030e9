#include "platform/file_view.h"

#include <algorithm>
#include <cstring>

#include "platform/file_view_port.h"

std::unique_ptr<TFileView> TFileView::Of(TFileStream& stream) {
    PortPtr port = platform::OpenViewPort(stream);
    if (!port) return nullptr;
    return std::unique_ptr<TFileView>(new TFileView(std::move(port)));
}

TFileView::TFileView(PortPtr port) : port_(std::move(port)), buffer_(kCapacity) {}

TFileView::~TFileView() = default;

int32_t TFileView::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int64_t bufferEnd = bufferStart_ + bufferLength_;
        if (position_ >= bufferStart_ && position_ < bufferEnd) {
            const auto n = static_cast<int32_t>(std::min<int64_t>(count - done, bufferEnd - position_));
            std::memcpy(out + done, buffer_.data() + (position_ - bufferStart_), static_cast<size_t>(n));
            done += n;
            position_ += n;
            continue;
        }
        const int32_t rest = count - done;
        if (rest >= kCapacity) {
            const int32_t got = platform::ReadViewAt(*port_, position_, out + done, rest);
            position_ += got;
            done += got;
            break;
        }
        bufferStart_ = position_;
        bufferLength_ = platform::ReadViewAt(*port_, position_, buffer_.data(), kCapacity);
        if (bufferLength_ <= 0) {
            bufferLength_ = 0;
            break;
        }
    }
    return done;
}

int64_t TFileView::Seek(int64_t offset, SeekOrigin origin) {
    int64_t target = offset;
    if (origin == SeekOrigin::Current) target = position_ + offset;
    if (origin == SeekOrigin::End) {
        const int64_t size = platform::ViewFileSize(*port_);
        if (size < 0) return -1;
        target = size + offset;
    }
    if (target < 0) return -1;
    position_ = target;
    return position_;
}
