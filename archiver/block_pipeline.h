// Reads and decodes the blocks of a file ahead of the writes, on one worker thread.
// The caller takes the decoded blocks in archive order and does everything else -
// writes, events, dialogs, the error action - on its own thread, so that what it
// sees is exactly what it would see decoding block by block. A failure is carried
// with its block and raised when the caller reaches that block.
//
// The blocks in flight share a pool of buffers of one size: a block read holds one
// (its stored bytes), a block being decoded two (stored and inflated), a decoded block
// only the one its bytes are in. So the bytes of a pool go to as many decoded blocks
// ahead of the writes as it has buffers, less the few being read and decoded.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archiver/support/checksum.h"

struct TBlockSlot {
    // Buffers of the pipeline's BufferSize bytes: In from reading on, Out while the
    // block is decoded. Once decoded, the one that does not hold Data is taken back.
    uint8_t* In = nullptr;   // the stored bytes; deciphered in place
    uint8_t* Out = nullptr;  // the inflated bytes
    int32_t Stored = 0;        // |L| as read
    bool Compressed = false;
    uint32_t Check = 0;
    // After decoding: the bytes to write and where they are.
    const uint8_t* Data = nullptr;
    int32_t Length = 0;
    int64_t Start = 0;  // the archive position of the block's head
    int64_t End = 0;    // the archive position after the block (or where reading failed)
    std::exception_ptr Error;
};

class TBlockPipeline {
public:
    // Blocks decoded in one go at most: their check values are folded side by side.
    static constexpr size_t kBatch = kChecksumsSideBySide;

    // Reads the next block into the slot; false when the run ends before it (no
    // block read). Throws when reading fails; the run then ends with that block.
    using TReader = std::function<bool(TBlockSlot&, bool first)>;
    // Tells the pipeline that slots[index] of the batch is decoded: it goes to the
    // caller at once, while the decoder works on the rest of the batch.
    using TDecoded = std::function<void(size_t index)>;
    // Decodes the slots given (deciphers, checks, inflates), calling decoded for each
    // slot when it is finished; a failure is stored in the slot's Error. Runs on either
    // thread, one batch at a time per thread.
    using TDecoder = std::function<void(TBlockSlot* const* slots, size_t count, const TDecoded& decoded)>;

    // buffers: the pool, at least three (fewer are raised to three).
    TBlockPipeline(size_t buffers, size_t bufferSize);
    ~TBlockPipeline();
    TBlockPipeline(const TBlockPipeline&) = delete;
    TBlockPipeline& operator=(const TBlockPipeline&) = delete;

    size_t BufferSize() const { return bufferSize_; }

    // Starts a run, ending the one before: the worker reads until the reader ends it.
    // callerDecodes lets the calling thread decode blocks too while it waits (decoders
    // that share no state).
    // from: where the first block lies, for Take.
    void Start(TReader reader, TDecoder decoder, bool callerDecodes, int64_t from = -1);
    // The next decoded block in order, or null when the run has ended and every block
    // has been taken. The slot stays valid until the next call.
    TBlockSlot* Next();
    // For runs read ahead of the caller, who may pass blocks over: the decoded block
    // whose Start is start, or null. Blocks before start are dropped. It waits only
    // for a block read or being read at start (the one after the last block read);
    // with null, ended tells whether the run is over with nothing read at or after
    // start. The slot stays valid until the next call. waitAlways waits until the
    // worker has read past start or ended (for tests that must see it take part).
    TBlockSlot* Take(int64_t start, bool& ended, bool waitAlways = false);
    // Ends the run at once: the worker stops reading, blocks not taken are dropped.
    // Returns when the worker no longer touches anything of the caller's.
    void Stop();

private:
    enum class TState { Free, Read, Decoding, Done };

    void Work();
    // Whether a block may be read now: a slot is free, and a buffer for its stored
    // bytes with one left over for every block read and not yet being decoded (its
    // inflated bytes), so that decoding never waits for a buffer; lock held.
    bool HasRoom() const;
    uint8_t* TakeBuffer();
    void GiveBack(uint8_t*& buffer);
    // A decoded slot keeps only the buffer its bytes are in; lock held.
    void KeepData(TBlockSlot& slot);
    // Up to kBatch read slots, oldest first, claimed for decoding with a buffer each
    // for their inflated bytes; lock held.
    size_t ClaimRead(TBlockSlot** batch);
    // Decodes a claimed batch; each slot is Done as soon as it is decoded. Lock not held.
    void DecodeClaimed(TBlockSlot** batch, size_t count);
    // The caller decodes the oldest blocks read, if any; lock held on entry and exit.
    bool DecodeAsCaller(std::unique_lock<std::mutex>& lock);
    // The oldest slot in use becomes free, its buffers back in the pool; lock held.
    void FreeHead();
    // Every slot free, every buffer in the pool; lock held, the worker out of the
    // reader and the decoder.
    void Clear();
    // Hands the slot given out last back; lock held.
    void ReleaseTaken();
    // Wakes the worker when it may read again; lock held.
    void WakeToRead();
    // Ends the run and waits until the worker is out of the reader and decoder.
    void StopLocked(std::unique_lock<std::mutex>& lock);

    size_t bufferSize_;
    std::vector<std::unique_ptr<uint8_t[]>> buffers_;
    std::vector<uint8_t*> free_;  // buffers of the pool not held by a slot
    std::vector<TBlockSlot> slots_;
    std::vector<TState> states_;
    size_t head_ = 0;   // oldest slot in use
    size_t used_ = 0;   // slots in use
    size_t waiting_ = 0;  // slots read and not yet claimed for decoding
    bool taken_ = false;  // the slot at head_ was handed out by Next
    bool full_ = false;   // reading stopped for want of room; it waits for half the pool
    int64_t next_ = -1;   // End of the last block read: where a block read next follows on

    TReader reader_;
    TDecoder decoder_;
    bool callerDecodes_ = false;
    bool running_ = false;  // the worker may still read blocks of this run
    bool first_ = false;    // the next block read is the run's first
    bool reading_ = false;  // the worker is inside the reader
    int decoding_ = 0;      // batches being decoded by the worker
    bool quit_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;     // for the worker
    std::condition_variable progress_; // for the caller
    std::thread worker_;
};
