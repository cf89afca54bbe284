#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/audio/MixerCommand.h"
#include "platform/audio/OutputLimiter.h"
#include "platform/audio/SpscQueue.h"

namespace nimbrel::platform {

struct Voice;

// How clock times map to frames while the mixer renders one block: `anchorFrame` is heard at
// `anchorTime`. With `immediate` (a real-time output on a clock it may not read), every command
// applies at the start of the block it arrives in.
struct FrameMapping {
    Ticks anchorTime { 0 };
    std::int64_t anchorFrame { 0 };
    bool immediate { false };

    std::int64_t frameFor(Ticks time) const;
    Ticks timeFor(std::int64_t frame) const;
};

// Frames (48 kHz) in a span of clock ticks, rounded to the nearest.
std::int64_t framesForTicks(Ticks ticks);

// Renders every playing voice into one 48 kHz stereo float buffer.
//
// The main thread sends timestamped commands (send); the audio thread renders blocks (render):
// before each frame it applies the commands whose time maps to that frame, so starts, stops,
// volume settings and the start of ramps land on their exact frame, and a block is mixed in
// segments between them. Volume ramps are stepped per sample; pan follows PanLaw.h (constant
// power for mono recordings, a width-keeping balance for stereo ones), and each recording's gain
// tag scales it on top of the volume; a voice at volume 0 adds nothing, so silence is exact. The
// sum is scaled by the master gain (a ramp like a voice's; at 1 it touches nothing) and goes once
// through the OutputLimiter, the only stage that may change a sample after the mix.
//
// The audio thread never blocks, allocates, decodes or frees: voices come as raw pointers with
// Add and go back to the main thread with Remove (takeRetired); decoded frames come from each
// voice's ring, kept ahead by the decode worker. A voice whose ring runs dry plays silence for the
// missing frames and counts an underrun.
class Mixer {
public:
    static constexpr std::size_t maximumVoices = 256;

    // Main thread. False when the queue is full (the caller keeps the command and retries).
    bool send(MixerCommand const& command) { return m_commands.push(command); }
    // Main thread: a voice the mixer has let go of, ready to be freed.
    std::optional<Voice*> takeRetired() { return m_retired.tryPop(); }

    // Audio thread (or the caller of a manual render).
    void render(float* interleaved, std::size_t frames, FrameMapping const& mapping);

    // Any thread.
    std::int64_t framesRendered() const { return m_frame.load(std::memory_order_acquire); }
    std::uint64_t underrunFrames() const { return m_underrunFrames.load(std::memory_order_relaxed); }
    // How far the output limiter has held the output down at its deepest, in dB (0: never acted).
    double deepestLimitingDb() const;

private:
    void apply(MixerCommand const& command, std::int64_t frame, FrameMapping const& mapping);
    void mixVoice(Voice& voice, float* out, std::int64_t firstFrame, std::size_t frames);
    void applyMaster(float* out, std::int64_t firstFrame, std::size_t frames) const;

    SpscQueue<MixerCommand, 4096> m_commands;
    SpscQueue<Voice*, 4096> m_retired;
    std::array<Voice*, maximumVoices> m_voices {};
    std::size_t m_voiceCount { 0 };
    RampStepper m_master { RampStepper::constant(1.0f) }; // the whole mix's gain (audio thread only)
    OutputLimiter m_limiter; // audio thread only
    std::atomic<std::int64_t> m_frame { 0 };
    std::atomic<std::uint64_t> m_underrunFrames { 0 };
    std::atomic<double> m_lowestLimiterGain { 1.0 }; // the limiter's, published after each render
};

}
