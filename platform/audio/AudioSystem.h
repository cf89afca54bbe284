#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/RecordingProblems.h"

namespace nimbrel::platform {

class RunLoop;
class AudioSession;
class Mixer;
struct AudioCore;

// Where the mixed sound goes.
struct AudioOutputChoice {
    enum class Kind {
        Device, // the default sound device through SDL2; the null output when none can be opened
        Null, // rendered in real time and discarded (headless runs, measurements)
        File, // rendered in real time into a .wav, .flac or .m4a file (by extension)
        Manual, // nothing runs by itself: the caller pulls frames with render() (tests, offline)
    };
    Kind kind { Kind::Device };
    std::filesystem::path path; // File only

    static AudioOutputChoice device() { return { Kind::Device, {} }; }
    static AudioOutputChoice null() { return { Kind::Null, {} }; }
    static AudioOutputChoice file(std::filesystem::path path) { return { Kind::File, std::move(path) }; }
    static AudioOutputChoice manual() { return { Kind::Manual, {} }; }
};

// The audio platform of one process: the mixer, the decode worker, the output and the session.
//
// How it works: players (AudioPlayer::create) keep their logical state on the main thread and send
// timestamped commands (play, stop, volume, ramp, pan) through a lock-free queue to the mixer. The
// mixer maps each timestamp on the run loop's clock to a frame and applies it there, so ramps and
// starts are sample-accurate. A decode worker keeps each player's ring buffer of decoded frames
// ahead of the mixer; the audio thread only reads those buffers, never decodes, allocates or
// blocks. Events back to the main thread (device lost / back) are posted to the run loop.
//
// Format: 48 kHz, 32-bit float, interleaved stereo.
//
// Clocks: with the Manual output the frame of a clock time t is (t - t0) * 48000, t0 being the
// clock's time when the system was made, so tests and offline renders are exact and
// deterministic, and the caller decodes and mixes on its own thread (no worker thread runs). The
// real-time outputs read the run loop's clock from their own thread at each block, so they need a
// clock that may be read from any thread (SteadyClock); with another clock, commands apply at the
// next block.
//
// Players may outlive the AudioSystem object (they go quiet), but not the RunLoop.
class AudioSystem {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channelCount = 2;

    // Opens the chosen output. A device that cannot be opened, or a file output that cannot be
    // written, is logged in one clear line and the null output is used instead (see outputError).
    AudioSystem(RunLoop& loop, AudioOutputChoice output);
    ~AudioSystem();
    AudioSystem(AudioSystem const&) = delete;
    AudioSystem& operator=(AudioSystem const&) = delete;

    RunLoop& runLoop() const;
    AudioSession& session() const;

    // What is actually in use (Null after a fallback) and a short description for the screen.
    AudioOutputChoice::Kind activeOutput() const;
    std::string outputDescription() const;
    // Why the chosen output is not in use; empty when it is.
    std::string const& outputError() const;
    // Recordings found missing, unplayable or damaged so far (each was logged once).
    std::vector<RecordingProblems::Problem> recordingProblems() const;

    // Manual output only (main thread). Renders the next `frames` frames into `interleaved`
    // (2 floats per frame), decoding what the playing players need first.
    void render(float* interleaved, std::size_t frames);
    // Renders every frame up to the one the clock time `time` maps to; returns how many frames
    // were written to `interleaved` (which must hold room for them, or be null to discard).
    std::size_t renderUntil(double time, float* interleaved, std::size_t capacityFrames);
    // Frames rendered so far and the frame <-> clock time mapping of the Manual output.
    std::int64_t framesRendered() const;
    // How far the output limiter has held the output down at its deepest so far, in dB (0: never).
    double deepestLimitingDb() const;
    std::int64_t frameForTime(double time) const;
    double timeForFrame(std::int64_t frame) const;

    // The seed texture voices draw from (each with its own, from this and its file name): the
    // same seed gives the same textures. 0 until set; set it before making the players.
    void seedTextures(std::uint64_t seed);

    // For the players and the offline renderer.
    std::shared_ptr<AudioCore> const& core() const { return m_core; }

private:
    std::shared_ptr<AudioCore> m_core;
};

}
