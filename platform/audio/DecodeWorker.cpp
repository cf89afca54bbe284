#include "platform/audio/DecodeWorker.h"

#include <algorithm>
#include <chrono>

#include "platform/audio/Voice.h"

namespace nimbrel::platform {

namespace {
// How often the worker looks at the rings when nobody wakes it, and the level below which it
// tops a ring up. A ring holds 0.68 s; refilling from below half in one go decodes in large
// batches, and a wake-up 100 ms late still leaves the mixer a quarter of a second.
constexpr auto pollInterval = std::chrono::milliseconds(100);
constexpr std::size_t refillBelow = FrameRing::capacity / 2;
}

DecodeWorker::DecodeWorker(bool threaded)
{
    if (threaded)
        m_thread = std::thread([this] { run(); });
}

DecodeWorker::~DecodeWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void DecodeWorker::add(std::shared_ptr<Voice> voice)
{
    {
        std::lock_guard lock(m_mutex);
        m_voices.push_back(std::move(voice));
        m_woken = true;
    }
    m_wake.notify_one();
}

void DecodeWorker::remove(Voice* voice)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_voices, [voice](auto const& entry) { return entry.get() == voice; });
}

void DecodeWorker::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
}

std::vector<std::shared_ptr<Voice>> DecodeWorker::snapshot()
{
    std::lock_guard lock(m_mutex);
    return m_voices;
}

void DecodeWorker::fillNow(std::size_t frames)
{
    for (auto const& voice : snapshot())
        if (!voice->released.load(std::memory_order_relaxed))
            voice->fill(frames);
}

void DecodeWorker::run()
{
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, pollInterval, [this] { return m_woken || m_stopping; });
            if (m_stopping)
                return;
            m_woken = false;
        }
        // Voices dropped from the list while being filled are freed here, on this thread, when
        // the snapshot goes.
        for (auto const& voice : snapshot()) {
            if (!voice->released.load(std::memory_order_relaxed) && voice->ring.readableFrames() < refillBelow)
                voice->fill(FrameRing::capacity);
        }
    }
}

}
