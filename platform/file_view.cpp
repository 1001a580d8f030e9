/*
 * Serves reads from a buffer filled at the view's own position_, which the port receives with each
 * call. Seek only moves position_, so the port is asked for bytes no sooner than the next Read.
 */
#include "platform/file_view.h"

#include <algorithm>
#include <cstring>

#include "platform/file_view_port.h"

std::unique_ptr<TFileView> TFileView::Of(TFileStream& stream) {
    PortPtr port = platform::OpenViewPort(stream);
    if (!port) return nullptr;
    return std::unique_ptr<TFileView>(new TFileView(std::move(port)));
}

TFileView::TFileView(PortPtr port) : port_(std::move(port)) { buffer_.Bytes.resize(kCapacity); }

TFileView::~TFileView() = default;

int32_t TFileView::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const auto direct = [this](uint8_t* out, int32_t n) { return platform::ReadViewAt(*port_, position_, out, n); };
    const auto refill = [this](int32_t) {
        buffer_.Start = position_;
        // A negative result counts as 0 bytes, so Length never goes below zero and the refill
        // reports failure.
        buffer_.Length = std::max(platform::ReadViewAt(*port_, position_, buffer_.Bytes.data(), kCapacity), 0);
        return buffer_.Length > 0;
    };
    return buffer_.ReadThrough(position_, static_cast<uint8_t*>(buffer), count, direct, refill);
}

int64_t TFileView::Seek(int64_t offset, SeekOrigin origin) {
    int64_t target = offset;
    if (origin == SeekOrigin::Current) target = position_ + offset;
    if (origin == SeekOrigin::End) {
        const int64_t size = platform::ViewFileSize(*port_);
        if (size < 0) return -1;
        target = size + offset;
    }
    // A refused seek leaves position_ as it was; a target beyond the end is accepted.
    if (target < 0) return -1;
    position_ = target;
    return position_;
}
