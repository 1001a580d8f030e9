#include "archiver/block_pipeline.h"

#include <algorithm>

TBlockPipeline::TBlockPipeline(size_t buffers, size_t bufferSize)
    : bufferSize_(bufferSize),
      buffers_(std::max<size_t>(buffers, 3)),
      slots_(buffers_.size()),
      states_(slots_.size(), TState::Free) {
    // Not cleared: every byte is written before it is read.
    for (auto& b : buffers_) {
        b.reset(new uint8_t[std::max<size_t>(bufferSize, 1)]);
        free_.push_back(b.get());
    }
    worker_ = std::thread([this] { Work(); });
}

TBlockPipeline::~TBlockPipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        running_ = false;
    }
    wake_.notify_all();
    worker_.join();
}

void TBlockPipeline::Start(TReader reader, TDecoder decoder, bool callerDecodes, int64_t from) {
    std::unique_lock<std::mutex> lock(mutex_);
    StopLocked(lock);
    reader_ = std::move(reader);
    decoder_ = std::move(decoder);
    callerDecodes_ = callerDecodes;
    next_ = from;
    running_ = true;
    first_ = true;
    wake_.notify_all();
}

bool TBlockPipeline::HasRoom() const { return used_ < slots_.size() && free_.size() >= waiting_ + 2; }

uint8_t* TBlockPipeline::TakeBuffer() {
    uint8_t* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void TBlockPipeline::GiveBack(uint8_t*& buffer) {
    if (buffer == nullptr) return;
    free_.push_back(buffer);
    buffer = nullptr;
}

void TBlockPipeline::KeepData(TBlockSlot& slot) {
    const auto within = [this, &slot](const uint8_t* buffer) {
        return buffer != nullptr && slot.Data >= buffer && slot.Data < buffer + bufferSize_;
    };
    const bool inIn = !slot.Error && within(slot.In);
    const bool inOut = !slot.Error && within(slot.Out);
    if (!inIn) GiveBack(slot.In);
    if (!inOut) GiveBack(slot.Out);
}

size_t TBlockPipeline::ClaimRead(TBlockSlot** batch) {
    size_t count = 0;
    for (size_t i = 0; i < used_ && count < kBatch; ++i) {
        const size_t index = (head_ + i) % slots_.size();
        if (states_[index] == TState::Read) {
            states_[index] = TState::Decoding;
            --waiting_;
            slots_[index].Out = TakeBuffer();
            batch[count++] = &slots_[index];
        }
    }
    return count;
}

void TBlockPipeline::DecodeClaimed(TBlockSlot** batch, size_t count) {
    // A slot once Done is the caller's: it may be written and freed while the rest
    // of the batch is decoded, so each slot is marked once only.
    bool marked[kBatch] = {};
    const auto mark = [&](size_t index) {
        if (index >= count || marked[index]) return;
        marked[index] = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            states_[static_cast<size_t>(batch[index] - slots_.data())] = TState::Done;
            KeepData(*batch[index]);
        }
        progress_.notify_all();
    };
    decoder_(batch, count, mark);
    // What the decoder did not report is done with the batch.
    for (size_t i = 0; i < count; ++i) mark(i);
}

bool TBlockPipeline::DecodeAsCaller(std::unique_lock<std::mutex>& lock) {
    TBlockSlot* batch[kBatch];
    const size_t count = ClaimRead(batch);
    if (count == 0) return false;
    lock.unlock();
    DecodeClaimed(batch, count);
    lock.lock();
    return true;
}

void TBlockPipeline::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Once reading has filled the pool the worker reads again only when half of
        // it is free: waking it for each block the caller hands back would cost more
        // than decoding a small block.
        if (full_ && free_.size() >= buffers_.size() / 2) full_ = false;
        const bool canRead = running_ && HasRoom() && !full_;
        const bool anyRead = waiting_ > 0;
        if (quit_) return;
        if (!canRead && !anyRead) {
            wake_.wait(lock);
            continue;
        }
        // Read while the pool has room: reading is a copy out of the archive, and
        // blocks read are what the calling thread decodes while it would otherwise
        // wait. Decode when there is no room to read.
        if (canRead) {
            const size_t index = (head_ + used_) % slots_.size();
            TBlockSlot& slot = slots_[index];
            slot.In = TakeBuffer();
            reading_ = true;
            const bool first = first_;
            first_ = false;
            lock.unlock();
            bool got = false;
            bool failed = false;
            // Nothing of the block this slot held before: its bytes may be in a buffer
            // that another slot holds now.
            slot.Error = nullptr;
            slot.Data = nullptr;
            slot.Length = 0;
            try {
                got = reader_(slot, first);
            } catch (...) {
                slot.Error = std::current_exception();
                failed = true;
            }
            lock.lock();
            reading_ = false;
            if (got || failed) {
                // A block that failed to read is done: its error is all there is.
                states_[index] = failed ? TState::Done : TState::Read;
                if (failed)
                    GiveBack(slot.In);
                else
                    ++waiting_;
                ++used_;
                full_ = !HasRoom();
                next_ = slot.End;
            } else {
                GiveBack(slot.In);
            }
            if (!got || failed) running_ = false;
            progress_.notify_all();
            continue;
        }
        TBlockSlot* batch[kBatch];
        const size_t count = ClaimRead(batch);
        if (count == 0) continue;
        ++decoding_;
        lock.unlock();
        DecodeClaimed(batch, count);
        lock.lock();
        --decoding_;
        progress_.notify_all();
    }
}

void TBlockPipeline::FreeHead() {
    if (states_[head_] == TState::Read) --waiting_;
    states_[head_] = TState::Free;
    GiveBack(slots_[head_].In);
    GiveBack(slots_[head_].Out);
    head_ = (head_ + 1) % slots_.size();
    --used_;
}

void TBlockPipeline::Clear() {
    while (used_ > 0) FreeHead();
    head_ = 0;
    taken_ = false;
    full_ = false;
}

void TBlockPipeline::ReleaseTaken() {
    if (!taken_) return;
    FreeHead();
    taken_ = false;
    WakeToRead();
}

void TBlockPipeline::WakeToRead() {
    if (!full_ || free_.size() >= buffers_.size() / 2) wake_.notify_all();
}

TBlockSlot* TBlockPipeline::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    ReleaseTaken();
    for (;;) {
        if (used_ > 0 && states_[head_] == TState::Done) {
            taken_ = true;
            return &slots_[head_];
        }
        if (used_ == 0 && !running_ && !reading_) return nullptr;
        if (callerDecodes_ && DecodeAsCaller(lock)) continue;
        progress_.wait(lock);
    }
}

TBlockSlot* TBlockPipeline::Take(int64_t start, bool& ended, bool waitAlways) {
    std::unique_lock<std::mutex> lock(mutex_);
    ReleaseTaken();
    ended = false;
    for (;;) {
        // Blocks the caller has passed over go, except one being decoded: its slot is
        // the decoder's until it is done.
        bool dropped = false;
        while (used_ > 0 && slots_[head_].Start < start && states_[head_] != TState::Decoding) {
            FreeHead();
            dropped = true;
        }
        if (dropped) WakeToRead();
        if (used_ > 0) {
            TBlockSlot& slot = slots_[head_];
            if (slot.Start > start) return nullptr;
            if (slot.Start == start && states_[head_] == TState::Done) {
                taken_ = true;
                return &slot;
            }
            // While the block waits, the caller decodes what it can, this block or
            // the ones after it.
            if (callerDecodes_) {
                if (!DecodeAsCaller(lock)) progress_.wait(lock);
                continue;
            }
        } else if (!running_ && !reading_) {
            ended = true;
            return nullptr;
        } else if (next_ != start && !waitAlways) {
            // The worker is not reading this block next (it is behind, or on the
            // records of parts it leaves to the caller): not worth waiting for.
            return nullptr;
        }
        progress_.wait(lock);
    }
}

void TBlockPipeline::StopLocked(std::unique_lock<std::mutex>& lock) {
    running_ = false;
    progress_.wait(lock, [&] { return !reading_ && decoding_ == 0; });
    Clear();
}

void TBlockPipeline::Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    StopLocked(lock);
}
