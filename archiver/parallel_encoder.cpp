/*
 * Encodes pieces in a ring of slots, where they may finish in any order but leave in the order of
 * submission. The caller fills NextInput, calls Submit and collects blocks with TakeOldest, which
 * it must do before adding to a full ring. Helpers and the waiting caller claim slots under mutex_
 * and encode without it, each with an encoder of its own. Only the calling thread moves head_ and
 * queued_, and it does so under the lock because helpers read them.
 */
#include "archiver/parallel_encoder.h"

#include <algorithm>

#include "crypto/secure_wipe.h"

namespace {

// What the pieces in flight may hold together, inputs and blocks.
constexpr int64_t kMemoryBudget = 32 * 1024 * 1024;

}  // namespace

TParallelEncoder::TParallelEncoder(int32_t blockSize, int level, const std::string& key, int threads)
    : key_(key), blockSize_(blockSize), level_(level) {
    threads = std::max(1, threads);
    own_ = std::make_unique<TBlockEncoder>(blockSize, level, key);
    // Two pieces a thread keep every thread busy while the oldest block is written.
    const int64_t slotBytes = blockSize + static_cast<int64_t>(TBlockEncoder::BlockRoom(blockSize));
    // With slots of 4 MiB the budget affords 8, so 8 threads get 8 slots instead of the 18 they
    // would like. Two remain affordable even when one slot exceeds the budget.
    const int64_t affordable = std::max<int64_t>(2, kMemoryBudget / slotBytes);
    const size_t count = threads == 1 ? 1 : static_cast<size_t>(std::min<int64_t>(2 * threads + 2, affordable));
    slots_.resize(count);
    for (auto& slot : slots_) {
        slot.Input.resize(static_cast<size_t>(blockSize));
        slot.Output.resize(static_cast<size_t>(TBlockEncoder::BlockRoom(blockSize)));
    }
    // Helpers start last because they use slots_ at once, and it must not be resized under them.
    for (int i = 1; i < threads; ++i) helpers_.emplace_back([this] { Helper(); });
}

TParallelEncoder::~TParallelEncoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so that a helper between testing its condition and going to sleep
        // cannot miss the wake-up. Pieces still queued are dropped.
        stopping_ = true;
    }
    work_.notify_all();
    for (auto& t : helpers_) t.join();
    // The key is wiped only after the joins, as a helper that has just started may still be
    // building its encoder from it.
    crypto::SecureWipe(key_);
}

int TParallelEncoder::DefaultThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n, 1u, 16u));
}

// With 4 slots, head_ 3 and queued_ 2 this is slot 1. On a full ring it would be the oldest slot,
// whose data is still in use.
uint8_t* TParallelEncoder::NextInput() { return slots_[(head_ + queued_) % slots_.size()].Input.data(); }

void TParallelEncoder::Submit(const TTag& tag) {
    TSlot& slot = slots_[(head_ + queued_) % slots_.size()];
    slot.Tag = tag;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An entry without data is done at once with length 0, and so keeps its place without
        // being claimed.
        slot.State = tag.Encode ? TSlotState::Queued : TSlotState::Done;
        slot.Length = 0;
        ++queued_;
    }
    if (tag.Encode && helpers_.empty()) {
        EncodeSlot(slot, *own_);
        std::lock_guard<std::mutex> lock(mutex_);
        slot.State = TSlotState::Done;
    } else if (tag.Encode) {
        work_.notify_one();
    }
}

int TParallelEncoder::ClaimQueued() {
    // The caller holds mutex_. The walk starts at head_, so the block that TakeOldest needs next
    // is claimed first.
    for (size_t i = 0; i < queued_; ++i) {
        const size_t index = (head_ + i) % slots_.size();
        if (slots_[index].State == TSlotState::Queued) {
            slots_[index].State = TSlotState::Working;
            return static_cast<int>(index);
        }
    }
    return -1;
}

void TParallelEncoder::EncodeSlot(TSlot& slot, TBlockEncoder& encoder) {
    slot.Length = encoder.EncodeInto(slot.Input.data(), slot.Tag.Plain, slot.Output.data());
}

// At least one piece must be queued: on an empty ring the head slot never becomes Done and the
// wait would not end.
TParallelEncoder::TBlock TParallelEncoder::TakeOldest() {
    TSlot& oldest = slots_[head_];
    std::unique_lock<std::mutex> lock(mutex_);
    // Rather than wait idle, the calling thread encodes a queued piece itself.
    while (oldest.State != TSlotState::Done) {
        const int index = ClaimQueued();
        if (index < 0) {
            done_.wait(lock);
            continue;
        }
        lock.unlock();
        EncodeSlot(slots_[static_cast<size_t>(index)], *own_);
        lock.lock();
        slots_[static_cast<size_t>(index)].State = TSlotState::Done;
    }
    oldest.State = TSlotState::Free;
    head_ = (head_ + 1) % slots_.size();
    --queued_;
    return TBlock{oldest.Output.data(), oldest.Length, oldest.Tag};
}

void TParallelEncoder::Helper() {
    TBlockEncoder encoder(blockSize_, level_, key_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        int index = -1;
        // The condition itself claims the slot, under the lock. Once stopping_ is set it claims
        // nothing, index stays -1 and the thread ends.
        work_.wait(lock, [&] { return stopping_ || (index = ClaimQueued()) >= 0; });
        if (index < 0) return;
        lock.unlock();
        EncodeSlot(slots_[static_cast<size_t>(index)], encoder);
        lock.lock();
        slots_[static_cast<size_t>(index)].State = TSlotState::Done;
        done_.notify_one();
    }
}
