#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/Result.h"

namespace nimbrel::platform {

class AudioSystem;
class ManualClock;

// Renders what the players do into a file or a buffer, faster than real time and the same every
// time: the run loop (on a ManualClock) and the mixer advance together in 10 ms steps. Each step
// first advances the clock by 10 ms, firing every timer due in it at its own time (their player
// commands carry those exact times), then mixes the step's 480 frames, applying each command at
// its frame. Same inputs and the same random seed give the same bytes.
//
// The AudioSystem must use the Manual output on a run loop driven by `clock`. Rendering starts at
// the clock's present time; frames between the system's start and now are mixed and dropped.
// Main thread only.
class OfflineRenderer {
public:
    static constexpr double stepSeconds = 0.01;
    // Called after every step with the fraction done (0 < fraction <= 1).
    using Progress = std::function<void(double fraction)>;

    OfflineRenderer(AudioSystem& system, ManualClock& clock);

    // Renders `seconds` of sound into `output`: .wav (32-bit float PCM), .flac (16-bit) or .m4a
    // (AAC), chosen by the extension. An unknown extension or an unwritable path is an error
    // before anything runs.
    Status renderToFile(double seconds, std::filesystem::path const& output, Progress progress = {});
    // Renders `seconds` into memory: interleaved stereo float, round(seconds * 48000) frames.
    std::vector<float> renderToBuffer(double seconds, Progress progress = {});

private:
    template <typename Sink> void run(double seconds, Progress const& progress, Sink&& sink);

    AudioSystem& m_system;
    ManualClock& m_clock;
};

}
