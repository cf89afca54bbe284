#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/audio/ClapBuild.h"
#include "platform/audio/FrameRing.h"
#include "platform/audio/LoopingStream.h"
#include "platform/audio/PanLaw.h"
#include "platform/audio/RecordingProblems.h"
#include "platform/audio/RecordingStream.h"
#include "platform/audio/SpscQueue.h"
#include "platform/audio/TextureRecipe.h"
#include "platform/audio/VolumeRamp.h"

namespace nimbrel::platform {

// One player's sound as the mixer and the decode worker see it. Three threads share it, each
// part with one writer:
// - main thread: numberOfLoops and released (atomics);
// - decode worker: the stream, the pass count of the present run, the ring's write side and the
//   run-end marks ("playback ends after ring frame X", decided at each pass end from the number
//   of loops at that moment);
// - audio thread: the ring's read side and the mixing state (mix).
// The voice is owned by the audio core (shared with the worker); the audio thread only holds a
// raw pointer between the Add and Remove commands and never frees it.
//
// A voice given a texture plays its recording as a TextureStream (a floor without a fixed cycle
// plus events drawn live, from its seed); without one, as the recorded loop (LoopingStream).
struct VoiceTexture {
    TextureRecipe recipe;
    std::uint64_t seed { 0 };
};

struct Voice {
    Voice(std::filesystem::path file, LoopPoints loopPoints, bool mono = false, float recordingGain = 1.0f,
        std::shared_ptr<RecordingProblems> problems = nullptr, std::optional<VoiceTexture> voiceTexture = std::nullopt,
        std::shared_ptr<ClapBuild const> clapBuild = nullptr)
        : path(std::move(file))
        , loop(loopPoints)
        , monoSource(mono)
        , gain(recordingGain)
        , recordingProblems(std::move(problems))
        , texture(voiceTexture)
        , clap(std::move(clapBuild))
    {
    }

    std::filesystem::path const path;
    LoopPoints const loop;
    bool const monoSource; // chooses the pan law (PanLaw.h)
    float const gain; // the recording's own gain tag, on top of the player's volume
    std::shared_ptr<RecordingProblems> const recordingProblems; // where failures are told (may be null)
    std::optional<VoiceTexture> const texture;
    // A clap assembled from clap recordings as it plays (ClapStream) instead of `path` alone.
    std::shared_ptr<ClapBuild const> const clap;

    // Main thread writes.
    std::atomic<int> numberOfLoops { 0 };
    std::atomic<bool> released { false };
    // Set at the player's first play. A texture voice opens its stream (two read heads, its
    // events) only then, not at launch, where the bank's dozen loops would each hold a second
    // decoder for nothing.
    std::atomic<bool> played { false };

    // Decode worker. Keeps the ring at least `frames` ahead (or full, if less room); opens the
    // recording on first use. Returns false once the recording cannot be read any more.
    bool fill(std::size_t frames);
    std::unique_ptr<RecordingStream> stream;
    std::int64_t passesInRun { 0 };
    bool broken { false };
    bool damageTold { false };

    // Worker -> audio thread.
    FrameRing ring;
    SpscQueue<std::uint64_t, 256> runEnds;

    // Audio thread only.
    struct Mix {
        bool playing { false };
        RampStepper volume;
        PanGains pan; // the pan matrix times the recording's gain
        std::uint64_t runEndsPassed { 0 }; // run-end marks the mixer has gone past
        std::uint64_t runsEndedAtPlay { 0 }; // runs the main thread had seen end when it said play
    } mix;
};

}
