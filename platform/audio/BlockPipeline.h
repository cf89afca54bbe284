#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Result.h"

namespace nimbrel::platform {

// Hands interleaved stereo frames from one producer thread to a consumer that runs on a worker
// thread of its own, so a render and its encoding run side by side. Frames are gathered into
// blocks of `blockFrames`; at most `queuedBlocks` full blocks wait for the consumer, and push()
// blocks while they do, so memory stays bounded however long the render is. The consumer sees
// every frame, in order, in blocks of exactly `blockFrames` (only the last one may be shorter):
// what it produces does not depend on how the producer's calls were cut or on timing.
//
// The first failure the consumer returns is kept; later blocks are dropped, and push() and
// close() return that failure. push() and close() are called from one thread only.
class BlockPipeline {
public:
    using Consumer = std::function<Status(float const* interleaved, std::size_t frames)>;

    BlockPipeline(Consumer consumer, std::size_t blockFrames, std::size_t queuedBlocks);
    // Without close(), stops the worker; blocks it has not consumed are dropped.
    ~BlockPipeline();
    BlockPipeline(BlockPipeline const&) = delete;
    BlockPipeline& operator=(BlockPipeline const&) = delete;

    Status push(float const* interleaved, std::size_t frames);
    // Hands over the last partial block and waits until the consumer has seen everything.
    Status close();

private:
    void hand(std::vector<float> block);
    void run();

    Consumer m_consumer;
    std::size_t m_blockFrames;
    std::size_t m_queuedBlocks;
    std::vector<float> m_filling; // producer only

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<float>> m_queue;
    std::vector<std::vector<float>> m_spare; // consumed blocks, reused for their memory
    Status m_consumed { Done {} }; // the consumer's first failure ends the pipeline
    bool m_closing { false };
    bool m_stopping { false };
    std::thread m_worker;
};

}
