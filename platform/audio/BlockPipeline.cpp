/*
 * Cuts a producer's stereo samples into fixed-size blocks and passes them through a bounded queue
 * to a worker thread, which calls the consumer. One mutex guards the queue, the spare buffers, the
 * status and the two end flags. Both threads wait on the same condition variable, so each change
 * wakes everyone and each waiter rechecks its own condition.
 */
#include "platform/audio/BlockPipeline.h"

#include <algorithm>

namespace nimbrel::platform {

BlockPipeline::BlockPipeline(Consumer consumer, std::size_t blockFrames, std::size_t queuedBlocks)
    : m_consumer(std::move(consumer))
    , m_blockFrames(std::max<std::size_t>(blockFrames, 1))
    , m_queuedBlocks(std::max<std::size_t>(queuedBlocks, 1))
{
    m_filling.reserve(m_blockFrames * 2);
    // Started in the body, once every member run() touches has been initialised.
    m_worker = std::thread([this] { run(); });
}

BlockPipeline::~BlockPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

Status BlockPipeline::push(float const* interleaved, std::size_t frames)
{
    while (frames > 0) {
        // With 1024-frame blocks and 1000 frames held, a push of 100 takes 24, hands the block
        // over, then keeps the other 76.
        std::size_t const room = m_blockFrames - m_filling.size() / 2;
        std::size_t const taken = std::min(room, frames);
        m_filling.insert(m_filling.end(), interleaved, interleaved + taken * 2);
        interleaved += taken * 2;
        frames -= taken;
        if (m_filling.size() / 2 == m_blockFrames)
            hand(std::move(m_filling));
    }
    std::lock_guard lock(m_mutex);
    // Consumption lags behind, so a block's failure may surface only in a later push() or in
    // close().
    return m_consumed;
}

// Queues the block (waiting while the queue is full) and starts the next one in a spare buffer.
void BlockPipeline::hand(std::vector<float> block)
{
    std::unique_lock lock(m_mutex);
    // A failure also ends the wait, and the block is then dropped instead of queued.
    m_changed.wait(lock, [this] { return m_queue.size() < m_queuedBlocks || !m_consumed; });
    if (m_consumed)
        m_queue.push_back(std::move(block));
    if (!m_spare.empty()) {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        m_filling = {};
        m_filling.reserve(m_blockFrames * 2);
    }
    m_filling.clear();
    lock.unlock();
    m_changed.notify_all();
}

Status BlockPipeline::close()
{
    if (!m_filling.empty())
        hand(std::move(m_filling));
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    // No lock is needed, as the worker has been joined.
    return m_consumed;
}

// Worker thread: consumes blocks in order until closed (with the queue empty) or stopped.
void BlockPipeline::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stopping || m_closing || !m_queue.empty(); });
        // Closing alone doesn't end the loop: blocks still queued are consumed first, whereas
        // stopping abandons them.
        if (m_stopping || m_queue.empty())
            return;
        std::vector<float> block = std::move(m_queue.front());
        m_queue.pop_front();
        bool const failed = !m_consumed;
        // The consumer runs unlocked, so push() can keep queueing meanwhile.
        lock.unlock();
        // The queue has room again: the producer may go on while this block is consumed.
        m_changed.notify_all();
        Status status = Done {};
        if (!failed)
            status = m_consumer(block.data(), block.size() / 2);
        lock.lock();
        if (!status && m_consumed)
            m_consumed = std::move(status);
        m_spare.push_back(std::move(block));
        if (!m_consumed)
            m_changed.notify_all();
    }
}

}
