#include "platform/audio/AudioCore.h"

#include <algorithm>
#include <iterator>

#include "platform/audio/DeviceOutput.h"
#include "platform/audio/FileOutput.h"
#include "platform/audio/NullOutput.h"
#include "platform/audio/SdlDeviceBackend.h"
#include "platform/audio/TextureRandom.h"
#include "platform/audio/Voice.h"
#include "platform/log/Log.h"

namespace nimbrel::platform {

namespace {
// The largest block a manual render mixes at once: well within a voice's ring.
constexpr std::size_t manualBlockFrames = 4096;
}

AudioCore::AudioCore(RunLoop& runLoop, AudioOutputChoice const& outputChoice)
    : loop(runLoop)
    , choice(outputChoice)
    , origin(runLoop.clock().nowTicks())
    , clockIsShareable(dynamic_cast<SteadyClock*>(&runLoop.clock()) != nullptr)
    , worker(std::make_unique<DecodeWorker>(outputChoice.kind != AudioOutputChoice::Kind::Manual))
{
    m_hook = loop.addEndOfTurnHook([this] { maintain(); });
}

AudioCore::~AudioCore()
{
    shutDown();
}

void AudioCore::start()
{
    using Kind = AudioOutputChoice::Kind;
    auto render = [this](float* interleaved, std::size_t frames) { renderRealtime(interleaved, frames); };
    switch (choice.kind) {
    case Kind::Manual:
        active = Kind::Manual;
        return;
    case Kind::Null:
        break;
    case Kind::File: {
        auto file = FileOutput::create(choice.path, render);
        if (file) {
            output = std::move(file.value());
            active = Kind::File;
            return;
        }
        outputError = file.error();
        log("Cannot play into the file (" + outputError + "); continuing with no audio output");
        break;
    }
    case Kind::Device: {
        auto device = DeviceOutput::open(loop, session, std::make_unique<SdlDeviceBackend>(), render);
        if (device) {
            output = std::move(device.value());
            active = Kind::Device;
            return;
        }
        outputError = "no audio device could be opened: " + device.error();
        log("No audio device could be opened (" + device.error() + "); continuing with no audio output");
        break;
    }
    }
    output = std::make_unique<NullOutput>(render);
    active = Kind::Null;
}

void AudioCore::shutDown()
{
    if (isShutDown)
        return;
    isShutDown = true;
    output.reset(); // no thread renders after this
    worker.reset(); // frees every voice
    m_backlog.clear();
    m_hook.reset();
}

std::shared_ptr<Voice> AudioCore::addVoice(std::filesystem::path const& path, LoopPoints const& loopPoints,
    bool monoSource, float gain, std::optional<TextureRecipe> const& texture, std::shared_ptr<ClapBuild const> clap)
{
    std::optional<VoiceTexture> voiceTexture;
    if (texture)
        voiceTexture = VoiceTexture { *texture, textureSeedFor(textureSeed, path.filename().string()) };
    auto voice
        = std::make_shared<Voice>(path, loopPoints, monoSource, gain, recordingProblems, voiceTexture, std::move(clap));
    if (isShutDown)
        return voice;
    maintain();
    worker->add(voice);
    send(MixerCommand { MixerCommand::Type::Add, voice.get(), now(), {}, 0, 0 });
    return voice;
}

void AudioCore::releaseVoice(Voice* voice)
{
    if (isShutDown)
        return;
    voice->released.store(true, std::memory_order_relaxed);
    send(MixerCommand { MixerCommand::Type::Remove, voice, now(), {}, 0, 0 });
}

void AudioCore::send(MixerCommand const& command)
{
    if (isShutDown)
        return;
    if (m_backlog.empty() && mixer.send(command))
        return;
    dropSupersededSetting(command);
    m_backlog.push_back(command);
    maintain();
}

// A volume or pan setting still waiting for the mixer is overtaken by a newer one of the same
// voice, unless something else for that voice (a play, a stop) stands between them: the newer
// ramp starts from the player's logical value at its own time, so the older one would sound for
// no more than the moment between the two. Without this, a page dragging a slider faster than
// the mixer drains its queue (a flood of value changes while the output renders in real time)
// piled up millions of commands here.
void AudioCore::dropSupersededSetting(MixerCommand const& command)
{
    using Type = MixerCommand::Type;
    if (command.type != Type::Volume && command.type != Type::Pan)
        return;
    for (auto waiting = m_backlog.rbegin(); waiting != m_backlog.rend(); ++waiting) {
        if (waiting->voice != command.voice)
            continue;
        if (waiting->type == command.type) {
            m_backlog.erase(std::next(waiting).base());
            return;
        }
        if (waiting->type != Type::Volume && waiting->type != Type::Pan)
            return;
    }
}

void AudioCore::maintain()
{
    if (isShutDown)
        return;
    while (!m_backlog.empty() && mixer.send(m_backlog.front()))
        m_backlog.pop_front();
    while (auto retired = mixer.takeRetired())
        worker->remove(*retired);
}

void AudioCore::renderManual(float* interleaved, std::size_t frames)
{
    if (isShutDown) {
        std::fill(interleaved, interleaved + frames * 2, 0.0f);
        return;
    }
    FrameMapping const mapping { origin, 0, false };
    while (frames > 0) {
        maintain();
        std::size_t const block = std::min(frames, manualBlockFrames);
        worker->fillNow(block);
        mixer.render(interleaved, block, mapping);
        interleaved += block * 2;
        frames -= block;
    }
    maintain();
}

void AudioCore::renderRealtime(float* interleaved, std::size_t frames)
{
    FrameMapping mapping;
    if (clockIsShareable)
        mapping = FrameMapping { loop.clock().nowTicks(), mixer.framesRendered(), false };
    else
        mapping.immediate = true;
    mixer.render(interleaved, frames, mapping);
}

}
