#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace nimbrel::platform {

// A bounded lock-free queue for exactly one producer thread and one consumer thread (commands
// from the main thread to the audio thread, retired voices back). Neither side ever blocks or
// allocates; a full queue refuses the push and the producer decides what to do.
template <typename T, std::size_t Capacity> class SpscQueue {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side.
    bool push(T const& value)
    {
        std::size_t const tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == Capacity)
            return false;
        m_items[tail & (Capacity - 1)] = value;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: the oldest item, left in place, or null when empty.
    T const* front() const
    {
        std::size_t const head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return nullptr;
        return &m_items[head & (Capacity - 1)];
    }
    void pop() { m_head.store(m_head.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    std::optional<T> tryPop()
    {
        T const* item = front();
        if (!item)
            return std::nullopt;
        T value = *item;
        pop();
        return value;
    }

    // Either side; exact only on the consumer side.
    bool empty() const { return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire); }

private:
    std::array<T, Capacity> m_items {};
    alignas(64) std::atomic<std::size_t> m_head { 0 };
    alignas(64) std::atomic<std::size_t> m_tail { 0 };
};

}
