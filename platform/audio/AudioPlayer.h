#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/audio/TextureRecipe.h"

namespace nimbrel::platform {

class AudioSystem;
struct ClapBuild;
struct PlayerState;

// A handle to one recording's player: the contract the storm engine relies on.
//
// Created from a file path; creation fails with an empty handle for a missing, unreadable,
// non-audio or zero-length file, and every operation on an empty handle does nothing and reads
// as not playing (volume 0, duration 0). Copies share one player (like an object reference).
//
// Its logical state lives on the main thread and moves with the run loop's clock: on the manual
// clock every answer (volume during a ramp, current time, whether a once-player has ended) is
// exact. The mixer follows the player's timestamped commands sample-accurately.
class AudioPlayer {
public:
    AudioPlayer() = default;
    static AudioPlayer create(AudioSystem& system, std::filesystem::path const& path);
    // With a texture recipe the recording plays as a texture voice (see TextureStream): the same
    // contract, a floor without a fixed cycle with events drawn live. Only a recording with loop
    // tags (as the sound bank lays loops out) is played so; another plays as it is.
    static AudioPlayer create(
        AudioSystem& system, std::filesystem::path const& path, std::optional<TextureRecipe> const& texture);

    // A new one-shot player on the same audio system playing a clap assembled from clap
    // recordings (ClapBuild.h), this player's recording being its body: it keeps this player's
    // path and gain tag and lasts `build.frames`. Empty from an empty player.
    AudioPlayer builtAsClap(ClapBuild build) const;
    // The clap this player assembles; null for a player of one recording.
    std::shared_ptr<ClapBuild const> clapBuild() const;

    explicit operator bool() const { return static_cast<bool>(m_state); }
    bool isEmpty() const { return !m_state; }
    bool operator==(AudioPlayer const& other) const { return m_state == other.m_state; }

    // Starts from the current position; on a playing player it changes nothing.
    void play();
    // Stops at once and keeps the position: the next play continues from there.
    void stop();
    // True from a play until a stop, or until the end of the recording for a player that does
    // not loop without end. A player in a volume ramp counts as playing.
    bool isPlaying() const;

    // -1 loops without end; n >= 0 plays the recording n + 1 times. New players have 0.
    void setNumberOfLoops(int loops);
    int numberOfLoops() const;

    // 0.0 (silent) to 1.0 (full); values outside are clamped. New players have 1.0.
    // Reading gives the present value, also while a ramp runs.
    float volume() const;
    // Sets at once and cancels a ramp in progress.
    void setVolume(float volume);
    // A ramp from the present value to the target over the given seconds; a new ramp replaces
    // one in progress from wherever it is now; 0 seconds sets at once.
    void setVolume(float volume, double fadeSeconds);
    // The target of the last volume request (the volume itself when no ramp runs).
    float targetVolume() const;

    // -1.0 full left .. 1.0 full right, constant-power law. New players have 0.
    void setPan(float pan);
    float pan() const;

    // Length of one pass of the recording in seconds.
    double duration() const;
    // Position in the recording in seconds (within the present pass).
    double currentTime() const;

    std::filesystem::path const& path() const;

private:
    explicit AudioPlayer(std::shared_ptr<PlayerState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<PlayerState> m_state;
};

}
