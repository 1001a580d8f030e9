// The decode-ahead pipeline on its own: blocks come out in order, and a block the
// worker has decoded reaches the caller while the rest of its batch is still being
// decoded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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
    slot.Data = slot.Out.data();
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
    // Every slot is read before the worker decodes, so the first batch holds several
    // blocks; the decoder holds on after the first until the caller has it.
    TBlockPipeline pipeline(4, 16);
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
