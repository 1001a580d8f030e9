// A second reader of a file that a stream holds open: it reads at positions of its
// own through a descriptor of its own, so that a worker thread can read ahead in the
// archive while the stream's owner goes on reading it, neither moving the other.
// Reads are buffered like the archive stream's; the view never writes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/read_buffer.h"
#include "platform/stream.h"

class TFileView : public TStream {
public:
    // A view of the file that stream has open, or null where the port cannot read at a
    // position without moving the position the stream relies on.
    static std::unique_ptr<TFileView> Of(TFileStream& stream);
    ~TFileView() override;
    TFileView(const TFileView&) = delete;
    TFileView& operator=(const TFileView&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;

    // What the port reads at a position: a descriptor of the view's own.
    struct Port;
    struct PortCloser {
        void operator()(Port* port) const noexcept;
    };
    using PortPtr = std::unique_ptr<Port, PortCloser>;

private:
    explicit TFileView(PortPtr port);

    static constexpr int32_t kCapacity = 128 * 1024;

    PortPtr port_;
    TReadBuffer buffer_;
    int64_t position_ = 0;
};
