#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioPlayer.h"
#include "platform/runloop/Timer.h"

namespace nimbrel::platform {
class RunLoop;
class SettingsStore;
}

namespace nimbrel {

// The standard fades of the storm engine and what it remembers about them.
//
// Every fade is the player's own volume ramp: a new ramp replaces the running one from the
// volume the player has now. A fade-out ends in a delayed stop; a stopped player keeps its
// place in its recording.
//
// Per player it remembers:
// - the delayed stops that will end a fade-out, so that starting the player again can call them
//   off (otherwise a storm re-picked within 3.5 s would fall silent);
// - whether the storm's last volume request for the player was silence, so that a change of the
//   rain volume leaves a bed the storm has faded out silent.
// The rain volume observer's own writes are not requests of the storm and are not noted here.
// Main thread only. Empty players are ignored.
class Fades {
public:
    // The standard fade-out ends in a stop this long after it begins.
    static constexpr double stopDelaySeconds = 3.5;

    Fades(platform::RunLoop& loop, platform::SettingsStore& store);
    Fades(Fades const&) = delete;
    Fades& operator=(Fades const&) = delete;
    ~Fades() { cancelAll(); }

    // The standard fade-in (3 s to the rain volume's share; a player still fading out is
    // faded back in from where it is and its delayed stop called off).
    void startPlayer(platform::AudioPlayer player);
    // The standard fade-out (3 s to silence), stopped 3.5 s later; harmless on a stopped player.
    void stopPlaying(platform::AudioPlayer player);

    // Engine-side volume requests: every volume the storm asks for goes through these, so the
    // engine knows which players it has faded to silence.
    void setVolume(platform::AudioPlayer& player, float volume);
    void ramp(platform::AudioPlayer& player, float volume, double seconds);
    // Starts a player from silence (volume 0, play), calling off a pending delayed stop.
    void startFromSilence(platform::AudioPlayer& player);

    void addPendingStop(platform::AudioPlayer const& player, std::shared_ptr<platform::Timer> stop);
    // Called by a delayed stop when it fires.
    void forgetPendingStop(platform::AudioPlayer const& player, platform::Timer const& stop);
    // Calls off every pending delayed stop of the player; true when there was one, that is when
    // the player was fading out.
    bool cancelPendingStops(platform::AudioPlayer const& player);
    bool isFadingOut(platform::AudioPlayer const& player) const;

    void noteRequestedVolume(platform::AudioPlayer const& player, float target);
    bool isSilencedByStorm(platform::AudioPlayer const& player) const;

    // Invalidates every pending delayed stop (the engine is going away).
    void cancelAll();

private:
    struct Entry {
        platform::AudioPlayer player;
        std::vector<std::shared_ptr<platform::Timer>> pendingStops;
        bool silencedByStorm { false };
    };
    Entry* find(platform::AudioPlayer const& player);
    Entry const* find(platform::AudioPlayer const& player) const;
    Entry& entry(platform::AudioPlayer const& player);
    float startTargetVolume() const;

    platform::RunLoop& m_loop;
    platform::SettingsStore& m_store;
    std::vector<Entry> m_entries;
};

}
