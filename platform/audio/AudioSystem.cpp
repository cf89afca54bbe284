/*
 * Forwards to an AudioCore that the players share, and adds the stepping that renders up to a
 * given clock time. The core is started once it is fully built and shut down explicitly at the
 * end, because players may keep it alive after this object is gone.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <vector>

#include "platform/audio/AudioCore.h"
#include "platform/audio/AudioOutput.h"

namespace nimbrel::platform {

AudioSystem::AudioSystem(RunLoop& loop, AudioOutputChoice output)
    : m_core(std::make_shared<AudioCore>(loop, output))
{
    m_core->start();
}

AudioSystem::~AudioSystem()
{
    m_core->shutDown();
}

RunLoop& AudioSystem::runLoop() const
{
    return m_core->loop;
}
AudioSession& AudioSystem::session() const
{
    return m_core->session;
}
AudioOutputChoice::Kind AudioSystem::activeOutput() const
{
    return m_core->active;
}
std::vector<RecordingProblems::Problem> AudioSystem::recordingProblems() const
{
    return m_core->recordingProblems->list();
}

std::string const& AudioSystem::outputError() const
{
    return m_core->outputError;
}

std::string AudioSystem::outputDescription() const
{
    if (m_core->active == AudioOutputChoice::Kind::Manual)
        return "offline rendering";
    return m_core->output ? m_core->output->description() : "no audio output";
}

void AudioSystem::render(float* interleaved, std::size_t frames)
{
    m_core->renderManual(interleaved, frames);
}

// The clock time is turned into a frame, and only what lies beyond the frames already rendered is
// produced. A time already reached renders nothing and gives 0.
std::size_t AudioSystem::renderUntil(double time, float* interleaved, std::size_t capacityFrames)
{
    std::int64_t const wanted = frameForTime(time) - framesRendered();
    if (wanted <= 0)
        return 0;
    if (interleaved) {
        // Frames beyond the capacity are left for a later call: with 1000 wanted and room for 600,
        // the next call for the same time renders 400.
        std::size_t const frames = std::min(static_cast<std::size_t>(wanted), capacityFrames);
        render(interleaved, frames);
        return frames;
    }
    // Discarding goes in blocks through one small buffer, so a long skip needs no more memory:
    // 10000 frames go as 4096, 4096 and 1808. The result is 0 because the caller received none.
    std::vector<float> scratch(4096 * 2);
    std::int64_t left = wanted;
    while (left > 0) {
        std::size_t const frames = static_cast<std::size_t>(std::min<std::int64_t>(left, 4096));
        render(scratch.data(), frames);
        left -= static_cast<std::int64_t>(frames);
    }
    return 0;
}

std::int64_t AudioSystem::framesRendered() const
{
    return m_core->mixer.framesRendered();
}

double AudioSystem::deepestLimitingDb() const
{
    return m_core->mixer.deepestLimitingDb();
}

// Only stores the seed; nothing here reseeds voices that already exist.
void AudioSystem::seedTextures(std::uint64_t seed)
{
    m_core->textureSeed = seed;
}

std::int64_t AudioSystem::frameForTime(double time) const
{
    return m_core->frameFor(toTicks(time));
}

double AudioSystem::timeForFrame(std::int64_t frame) const
{
    return toSeconds(FrameMapping { m_core->origin, 0, false }.timeFor(frame));
}

}
