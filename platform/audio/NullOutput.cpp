/*
 * One thread, started by the constructor and joined by the destructor, renders a block, offers it
 * to the sink and sleeps until that block's deadline.
 */
#include "platform/audio/NullOutput.h"

#include <chrono>

#include "platform/audio/AudioSystem.h"

namespace nimbrel::platform {

NullOutput::NullOutput(Render render, Sink sink)
    : m_render(std::move(render))
    , m_sink(std::move(sink))
{
    m_thread = std::thread([this] { run(); });
}

NullOutput::~NullOutput()
{
    m_stopping.store(true);
    m_thread.join();
}

void NullOutput::run()
{
    using Clock = std::chrono::steady_clock;
    auto const block = std::chrono::nanoseconds(1'000'000'000LL * blockFrames / AudioSystem::sampleRate);
    std::vector<float> buffer(blockFrames * 2);
    auto next = Clock::now();
    while (!m_stopping.load(std::memory_order_relaxed)) {
        m_render(buffer.data(), blockFrames);
        if (m_sink)
            m_sink(buffer.data(), blockFrames);
        next += block;
        auto const now = Clock::now();
        // More than five blocks late (about 427 ms), the deadline moves to now; a smaller lag is
        // made up by sleeps that return at once.
        if (now - next > 5 * block)
            next = now;
        std::this_thread::sleep_until(next);
    }
}

}
