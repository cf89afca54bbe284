#include "platform/audio/OfflineRenderer.h"

#include <cmath>

#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/AudioSystem.h"
#include "platform/runloop/Clock.h"

namespace nimbrel::platform {

namespace {
constexpr std::int64_t stepFrames = 480; // 10 ms
}

OfflineRenderer::OfflineRenderer(AudioSystem& system, ManualClock& clock)
    : m_system(system)
    , m_clock(clock)
{
}

template <typename Sink> void OfflineRenderer::run(double seconds, Progress const& progress, Sink&& sink)
{
    // Whatever the players did before now is mixed and dropped, so the mixer stands at the clock.
    m_system.renderUntil(m_clock.now(), nullptr, 0);
    std::int64_t const total = seconds > 0 ? std::llround(seconds * AudioSystem::sampleRate) : 0;
    std::int64_t const firstFrame = m_system.framesRendered();
    std::vector<float> block(stepFrames * 2);
    for (std::int64_t done = 0; done < total;) {
        std::int64_t const frames = std::min(stepFrames, total - done);
        // First the clock, firing every timer due in this step at its own time, then the mixer,
        // which applies the commands those timers gave at their frames.
        double const stepEnd = m_system.timeForFrame(firstFrame + done + frames);
        m_clock.advance(stepEnd - m_clock.now());
        m_system.render(block.data(), static_cast<std::size_t>(frames));
        done += frames;
        if (!sink(block.data(), static_cast<std::size_t>(frames)))
            return;
        if (progress)
            progress(static_cast<double>(done) / static_cast<double>(total));
    }
}

Status OfflineRenderer::renderToFile(double seconds, std::filesystem::path const& output, Progress progress)
{
    auto writer = AudioFileWriter::create(output);
    if (!writer)
        return Status::failure(writer.error());
    Status status = Done {};
    run(seconds, progress, [&](float const* samples, std::size_t frames) {
        status = writer.value()->write(samples, frames);
        return status.ok();
    });
    if (!status)
        return status;
    return writer.value()->finish();
}

std::vector<float> OfflineRenderer::renderToBuffer(double seconds, Progress progress)
{
    std::vector<float> samples;
    run(seconds, progress, [&](float const* block, std::size_t frames) {
        samples.insert(samples.end(), block, block + frames * 2);
        return true;
    });
    return samples;
}

}
