#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClapBuild.h"
#include "platform/audio/Decoder.h"
#include "platform/audio/DecodeWorker.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/RecordingProblems.h"
#include "platform/audio/TextureRecipe.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel::platform {

class AudioOutput;
struct Voice;

// What an AudioSystem shares with its players: the mixer, the decode worker, the output and the
// session. Players hold it, so they may outlive the AudioSystem object: shutDown() stops the
// output and the worker, and later player operations only change their logical state.
//
// Main-thread side: players send commands (send); a command that finds the mixer's queue full
// waits in a backlog that is flushed at every send, at the end of every run-loop turn and before
// every manual render. Voices the mixer let go of are collected at the same moments.
struct AudioCore {
    AudioCore(RunLoop& loop, AudioOutputChoice const& choice);
    ~AudioCore();

    void start(); // opens the output (once the core is owned by a shared_ptr)
    void shutDown();

    // Main thread.
    std::shared_ptr<Voice> addVoice(std::filesystem::path const& path, LoopPoints const& loop, bool monoSource = false,
        float gain = 1.0f, std::optional<TextureRecipe> const& texture = std::nullopt,
        std::shared_ptr<ClapBuild const> clap = nullptr);
    void releaseVoice(Voice* voice);
    void send(MixerCommand const& command);
    void maintain(); // flushes the backlog, frees retired voices
    Ticks now() const { return loop.clock().nowTicks(); }
    // The frame a clock time maps to, counted from the core's start (players' positions).
    std::int64_t frameFor(Ticks time) const { return framesForTicks(time - origin); }

    // Manual output.
    void renderManual(float* interleaved, std::size_t frames);
    // Real-time outputs, on their thread.
    void renderRealtime(float* interleaved, std::size_t frames);

    RunLoop& loop;
    AudioOutputChoice const choice;
    Ticks const origin;
    bool const clockIsShareable;
    AudioSession session;
    Mixer mixer;
    std::unique_ptr<DecodeWorker> worker;
    std::unique_ptr<AudioOutput> output;
    AudioOutputChoice::Kind active { AudioOutputChoice::Kind::Null };
    std::string outputError;
    std::shared_ptr<RecordingProblems> const recordingProblems { std::make_shared<RecordingProblems>() };
    bool isShutDown { false };
    // The run's seed for texture voices: each voice's own comes from it and its file name.
    std::uint64_t textureSeed { 0 };

    // Commands waiting for room in the mixer's queue.
    std::size_t backlogSize() const { return m_backlog.size(); }

private:
    void dropSupersededSetting(MixerCommand const& command);

    std::deque<MixerCommand> m_backlog;
    std::vector<float> m_scratch;
    Subscription m_hook;
};

}
