// The decode-ahead pipeline on its own: blocks come out in order, and a block the
// worker has decoded reaches the caller while the rest of its batch is still being
// decoded.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "archiver/block_pipeline.h"

namespace {

// A reader of count blocks, block i starting at archive position 10 * i.
TBlockPipeline::TReader CountedReader(int count, int& read) {
    read = 0;
    return [count, &read](TBlockSlot& slot, bool) {
        if (read == count) return false;
        slot.Start = 10 * read;
        slot.End = slot.Start + 10;
        slot.Stored = 1;
        slot.In[0] = static_cast<uint8_t>(read);
        ++read;
        return true;
    };
}

void DecodeOne(TBlockSlot& slot) {
    slot.Out[0] = static_cast<uint8_t>(slot.In[0] + 100);
    slot.Data = slot.Out;
    slot.Length = 1;
}

}  // namespace

TEST(BlockPipeline, BlocksComeOutInOrderWhoeverDecodesThem) {
    for (const bool callerDecodes : {false, true}) {
        TBlockPipeline pipeline(4, 16);
        int read = 0;
        pipeline.Start(CountedReader(50, read),
                       [](TBlockSlot* const* slots, size_t count, const TBlockPipeline::TDecoded& decoded) {
                           for (size_t i = 0; i < count; ++i) {
                               DecodeOne(*slots[i]);
                               decoded(i);
                           }
                       },
                       callerDecodes);
        int seen = 0;
        while (TBlockSlot* slot = pipeline.Next()) {
            ASSERT_EQ(slot->Length, 1);
            EXPECT_EQ(slot->Data[0], 100 + seen) << "caller decodes: " << callerDecodes;
            EXPECT_EQ(slot->Start, 10 * seen);
            ++seen;
        }
        EXPECT_EQ(seen, 50);
    }
}

TEST(BlockPipeline, ADecodedBlockReachesTheCallerBeforeItsBatchIsDone) {
    // All four blocks are read before the worker decodes (eight buffers leave room
    // for six), so the first batch holds several; the decoder holds on after the
    // first until the caller has it.
    TBlockPipeline pipeline(8, 16);
    int read = 0;
    std::mutex mutex;
    std::condition_variable changed;
    bool callerHasFirst = false;
    bool waitedInVain = false;
    std::atomic<size_t> firstBatch{0};
    pipeline.Start(CountedReader(4, read),
                   [&](TBlockSlot* const* slots, size_t count, const TBlockPipeline::TDecoded& decoded) {
                       if (firstBatch.exchange(count) != 0) {
                           for (size_t i = 0; i < count; ++i) DecodeOne(*slots[i]);
                           return;
                       }
                       DecodeOne(*slots[0]);
                       decoded(0);
                       {
                           std::unique_lock<std::mutex> lock(mutex);
                           waitedInVain =
                               !changed.wait_for(lock, std::chrono::seconds(10), [&] { return callerHasFirst; });
                       }
                       for (size_t i = 1; i < count; ++i) DecodeOne(*slots[i]);
                   },
                   false);
    TBlockSlot* first = pipeline.Next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Data[0], 100);
    {
        std::lock_guard<std::mutex> lock(mutex);
        callerHasFirst = true;
    }
    changed.notify_all();
    int seen = 1;
    while (TBlockSlot* slot = pipeline.Next()) {
        EXPECT_EQ(slot->Data[0], 100 + seen);
        ++seen;
    }
    EXPECT_EQ(seen, 4);
    EXPECT_GT(firstBatch.load(), 1u) << "the first batch held one block only: nothing was shown";
    EXPECT_FALSE(waitedInVain) << "the caller got the first block only when the whole batch was done";
}

namespace {

// Counts the blocks read and lets a test wait for a number of them.
struct TReadCount {
    std::mutex mutex;
    std::condition_variable changed;
    int read = 0;

    TBlockPipeline::TReader Reader(int count, size_t bufferSize) {
        return [this, count, bufferSize](TBlockSlot& slot, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            if (read == count) return false;
            slot.Start = 10 * read;
            slot.End = slot.Start + 10;
            slot.Stored = static_cast<int32_t>(bufferSize);
            slot.Compressed = read % 2 == 1;
            for (size_t i = 0; i < bufferSize; ++i) slot.In[i] = static_cast<uint8_t>(read + i);
            ++read;
            changed.notify_all();
            return true;
        };
    }
    // True when at least count blocks were read within ten seconds.
    bool WaitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return read >= count; });
    }
};

// Stored blocks are their stored bytes; the others are inflated into Out.
void DecodeMixed(TBlockSlot* const* slots, size_t count, const TBlockPipeline::TDecoded& decoded, size_t bufferSize) {
    for (size_t i = 0; i < count; ++i) {
        TBlockSlot& slot = *slots[i];
        if (slot.Compressed) {
            for (size_t k = 0; k < bufferSize; ++k) slot.Out[k] = static_cast<uint8_t>(slot.In[k] + 100);
            slot.Data = slot.Out;
        } else {
            slot.Data = slot.In;
        }
        slot.Length = static_cast<int32_t>(bufferSize);
        decoded(i);
    }
}

bool HoldsBlock(const TBlockSlot& slot, int block, size_t bufferSize) {
    for (size_t k = 0; k < bufferSize; ++k)
        if (slot.Data[k] != static_cast<uint8_t>(block + k + (block % 2 == 1 ? 100 : 0))) return false;
    return true;
}

}  // namespace

// A decoded block holds only the buffer its bytes are in, so a pool of eight buffers
// lets six blocks be decoded ahead of a caller that takes none (two buffers to a
// block would stop at four), and the bytes handed out are never written over while
// the worker goes on with the buffers given back.
TEST(BlockPipeline, DecodedBlocksHoldOneBufferOfThePool) {
    constexpr size_t kSize = 64;
    for (const bool callerDecodes : {false, true}) {
        TBlockPipeline pipeline(8, kSize);
        TReadCount count;
        pipeline.Start(count.Reader(200, kSize),
                       [](TBlockSlot* const* slots, size_t n, const TBlockPipeline::TDecoded& decoded) {
                           DecodeMixed(slots, n, decoded, kSize);
                       },
                       callerDecodes);
        ASSERT_TRUE(count.WaitFor(6)) << "blocks read ahead: " << count.read;
        int seen = 0;
        while (TBlockSlot* slot = pipeline.Next()) {
            ASSERT_TRUE(HoldsBlock(*slot, seen, kSize)) << "block " << seen;
            EXPECT_EQ(slot->Start, 10 * seen);
            ++seen;
        }
        EXPECT_EQ(seen, 200);
    }
}

// Blocks dropped unread, failed reads and runs ended early give their buffers back:
// after many such runs the pool still lets six blocks be read ahead.
TEST(BlockPipeline, BuffersComeBackFromDroppedFailedAndStoppedRuns) {
    constexpr size_t kSize = 16;
    TBlockPipeline pipeline(8, kSize);
    const auto decoder = [](TBlockSlot* const* slots, size_t n, const TBlockPipeline::TDecoded& decoded) {
        DecodeMixed(slots, n, decoded, kSize);
    };
    // The counts outlive the runs: a run not stopped is ended by the next Start.
    std::array<TReadCount, 20> counts;
    for (int round = 0; round < 20; ++round) {
        TReadCount& count = counts[static_cast<size_t>(round)];
        auto reader = count.Reader(12, kSize);
        // Every third round the fifth block fails to read.
        pipeline.Start(
            [&count, round, reader](TBlockSlot& slot, bool first) mutable {
                if (round % 3 == 0 && count.read == 4) throw std::runtime_error("unreadable");
                return reader(slot, first);
            },
            decoder, round % 2 == 0, 0);
        bool ended = false;
        // Blocks before the one taken are dropped, read or decoded.
        TBlockSlot* slot = pipeline.Take(30, ended, true);
        if (slot != nullptr) {
            EXPECT_TRUE(HoldsBlock(*slot, 3, kSize));
        }
        if (round % 4 == 1) pipeline.Stop();
    }
    TReadCount count;
    pipeline.Start(count.Reader(100, kSize), decoder, false);
    EXPECT_TRUE(count.WaitFor(6)) << "blocks read ahead: " << count.read;
    int seen = 0;
    while (TBlockSlot* slot = pipeline.Next()) {
        ASSERT_TRUE(HoldsBlock(*slot, seen, kSize)) << "block " << seen;
        ++seen;
    }
    EXPECT_EQ(seen, 100);
}
