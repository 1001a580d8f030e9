// Encodes the pieces of the files being packed on several threads, and gives the
// blocks back in the order the pieces came in. Every block is encoded on its own, so
// the archive is the same byte for byte whatever the number of threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archiver/block_encoder.h"

class TParallelEncoder {
public:
    // What the caller attaches to a piece and gets back with its block.
    struct TTag {
        size_t Item = 0;
        bool First = false;   // the file's first piece
        bool Last = false;    // the file's last piece
        int32_t Plain = 0;    // bytes of the piece
        bool Encode = true;   // false: an entry without data, kept in its place in the order
    };
    struct TBlock {
        const uint8_t* Bytes = nullptr;
        int32_t Length = 0;
        TTag Tag;
    };

    // threads 1 encodes on the calling thread; more start threads - 1 helpers (the
    // calling thread reads and writes meanwhile, and encodes as well while it waits).
    TParallelEncoder(int32_t blockSize, int level, const std::string& key, int threads);
    ~TParallelEncoder();
    TParallelEncoder(const TParallelEncoder&) = delete;
    TParallelEncoder& operator=(const TParallelEncoder&) = delete;

    bool Encrypted() const { return !key_.empty(); }
    // No piece can be queued until the oldest block has been taken.
    bool Full() const { return queued_ == slots_.size(); }
    bool Empty() const { return queued_ == 0; }
    // The buffer for the next piece (BlockSize bytes); then Submit.
    uint8_t* NextInput();
    void Submit(const TTag& tag);
    // The oldest block, once it is encoded; valid until the next Submit.
    TBlock TakeOldest();

    // Threads to use when the caller leaves it open: the processors, within reason.
    static int DefaultThreads();

private:
    enum class TSlotState { Free, Queued, Working, Done };
    struct TSlot {
        std::vector<uint8_t> Input;
        std::vector<uint8_t> Output;
        int32_t Length = 0;
        TTag Tag;
        TSlotState State = TSlotState::Free;
    };

    void Helper();
    // Encodes the slot with the encoder given; the lock is not held meanwhile.
    void EncodeSlot(TSlot& slot, TBlockEncoder& encoder);
    // Takes the oldest queued slot that nobody works on; -1 when there is none.
    int ClaimQueued();

    std::string key_;
    std::unique_ptr<TBlockEncoder> own_;
    std::vector<TSlot> slots_;
    size_t head_ = 0;    // oldest slot in use
    size_t queued_ = 0;  // slots in use
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    bool stopping_ = false;
    int32_t blockSize_;
    int level_;
    std::vector<std::thread> helpers_;
};
