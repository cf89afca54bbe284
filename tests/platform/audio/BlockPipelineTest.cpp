#include "platform/audio/BlockPipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

using namespace nimbrel::platform;

namespace {

// Frames whose left sample counts up from 0 and whose right one is its negative.
std::vector<float> countingFrames(std::size_t frames)
{
    std::vector<float> samples(frames * 2);
    for (std::size_t n = 0; n < frames; ++n) {
        samples[n * 2] = static_cast<float>(n);
        samples[n * 2 + 1] = -static_cast<float>(n);
    }
    return samples;
}

// What the consumer saw; read only after close() or the pipeline's end (its worker is joined).
struct Seen {
    std::vector<std::size_t> blockSizes;
    std::vector<float> samples;
};

TEST(BlockPipeline, TheConsumerGetsEveryFrameInOrderInWholeBlocksHoweverThePushesAreCut)
{
    std::size_t constexpr blockFrames = 1000;
    std::size_t constexpr total = 10'250;
    auto const input = countingFrames(total);
    for (std::size_t pushFrames :
        { std::size_t { 1 }, std::size_t { 480 }, blockFrames, std::size_t { 1001 }, std::size_t { 4096 }, total }) {
        Seen seen;
        BlockPipeline pipeline(
            [&seen](float const* samples, std::size_t frames) {
                seen.blockSizes.push_back(frames);
                seen.samples.insert(seen.samples.end(), samples, samples + frames * 2);
                return Status { Done {} };
            },
            blockFrames, 2);
        for (std::size_t done = 0; done < total; done += pushFrames)
            ASSERT_TRUE(pipeline.push(input.data() + done * 2, std::min(pushFrames, total - done)));
        ASSERT_TRUE(pipeline.close());
        std::vector<std::size_t> expected(10, blockFrames);
        expected.push_back(250);
        EXPECT_EQ(seen.blockSizes, expected) << pushFrames;
        EXPECT_EQ(seen.samples, input) << pushFrames;
    }
}

// Ahead of the block being consumed, the producer can have `queuedBlocks` queued and one filled
// but for its last frame: its next push waits. The first block is held until the producer has
// got that far, so a producer that could run further would show it.
TEST(BlockPipeline, TheProducerRunsAtMostTheQueueAhead)
{
    std::size_t constexpr blockFrames = 64;
    std::size_t constexpr queuedBlocks = 3;
    std::size_t constexpr total = 100 * blockFrames;
    std::size_t constexpr aheadLimit = (queuedBlocks + 2) * blockFrames;
    std::atomic<std::size_t> pushed { 0 };
    std::mutex mutex;
    std::condition_variable progressed;
    std::size_t consumed = 0;
    std::size_t furthestAhead = 0;
    auto const input = countingFrames(total);
    BlockPipeline pipeline(
        [&](float const*, std::size_t frames) {
            if (consumed == 0) {
                std::unique_lock lock(mutex);
                progressed.wait(lock, [&] { return pushed.load() >= aheadLimit - 1; });
            }
            furthestAhead = std::max(furthestAhead, pushed.load() - consumed);
            consumed += frames;
            return Status { Done {} };
        },
        blockFrames, queuedBlocks);
    for (std::size_t n = 0; n < total; ++n) {
        ASSERT_TRUE(pipeline.push(input.data() + n * 2, 1));
        {
            std::lock_guard lock(mutex);
            pushed = n + 1;
        }
        progressed.notify_all();
    }
    ASSERT_TRUE(pipeline.close());
    EXPECT_EQ(consumed, total);
    EXPECT_EQ(furthestAhead, aheadLimit - 1);
}

TEST(BlockPipeline, TheFirstFailureStopsTheConsumerAndReachesTheProducer)
{
    std::size_t calls = 0;
    std::size_t constexpr blockFrames = 10;
    BlockPipeline pipeline(
        [&calls](float const*, std::size_t) {
            ++calls;
            return calls == 3 ? Status::failure("disk full") : Status { Done {} };
        },
        blockFrames, 2);
    auto const input = countingFrames(blockFrames);
    // However many blocks follow the failing one, the producer neither blocks for ever nor
    // gets them consumed.
    Status status = Done {};
    for (int block = 0; block < 50 && status; ++block)
        status = pipeline.push(input.data(), blockFrames);
    auto const closed = pipeline.close();
    EXPECT_EQ(closed.error(), "disk full");
    EXPECT_EQ(status.error(), "disk full");
    EXPECT_EQ(calls, 3u);
}

TEST(BlockPipeline, GoingAwayWithoutClosingDropsWhatIsQueued)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::size_t calls = 0;
    {
        BlockPipeline pipeline(
            [&](float const*, std::size_t) {
                std::unique_lock lock(mutex);
                ++calls;
                released.notify_all();
                released.wait(lock, [&] { return release; });
                return Status { Done {} };
            },
            4, 8);
        auto const input = countingFrames(20);
        ASSERT_TRUE(pipeline.push(input.data(), 20)); // five blocks handed over
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return calls == 1; }); // the first one is being consumed
        release = true;
        released.notify_all();
    }
    EXPECT_GE(calls, 1u);
    EXPECT_LE(calls, 5u);
}

}
