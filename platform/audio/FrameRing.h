#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace nimbrel::platform {

// A lock-free ring of decoded stereo frames between the decode worker (the only writer) and the
// audio thread (the only reader). Positions count frames since the ring was made, so the worker
// can name a frame ("the run ends here") that the reader meets later. The storage is allocated by
// the writer on its first write, so players that never play cost no buffer.
class FrameRing {
public:
    static constexpr std::size_t capacity = 32768; // frames: 0.68 s at 48 kHz

    // Writer side.
    std::size_t writableFrames() const
    {
        return capacity
            - static_cast<std::size_t>(
                m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire));
    }
    // Contiguous room for the next frames to write (at most `frames`); publish them with commit.
    float* writeRegion(std::size_t& frames)
    {
        if (!m_storage)
            m_storage = std::make_unique<float[]>(capacity * 2);
        std::uint64_t const written = m_written.load(std::memory_order_relaxed);
        std::size_t const offset = static_cast<std::size_t>(written & (capacity - 1));
        std::size_t const room = std::min(writableFrames(), capacity - offset);
        frames = std::min(frames, room);
        return m_storage.get() + offset * 2;
    }
    void commitWrite(std::size_t frames) { m_written.fetch_add(frames, std::memory_order_release); }
    std::uint64_t framesWritten() const { return m_written.load(std::memory_order_acquire); }

    // Reader side.
    std::size_t readableFrames() const
    {
        return static_cast<std::size_t>(
            m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed));
    }
    // Contiguous frames ready to read (at most `frames`); null when there are none.
    float const* readRegion(std::size_t& frames) const
    {
        std::uint64_t const read = m_read.load(std::memory_order_relaxed);
        std::size_t const offset = static_cast<std::size_t>(read & (capacity - 1));
        frames = std::min({ frames, readableFrames(), capacity - offset });
        // The storage pointer is only read once frames are published: the writer set it before.
        return frames == 0 ? nullptr : m_storage.get() + offset * 2;
    }
    void consume(std::size_t frames) { m_read.fetch_add(frames, std::memory_order_release); }
    std::uint64_t framesRead() const { return m_read.load(std::memory_order_acquire); }

private:
    std::unique_ptr<float[]> m_storage;
    alignas(64) std::atomic<std::uint64_t> m_written { 0 };
    alignas(64) std::atomic<std::uint64_t> m_read { 0 };
};

}
