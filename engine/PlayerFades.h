#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioPlayer.h"
#include "platform/runloop/Timer.h"

namespace nimbrel {

// What the storm engine remembers about its own fades, per player:
// - the delayed stops that will end a fade-out, so that starting the player again can call them
//   off (otherwise a storm re-picked within 3.5 s would fall silent);
// - whether the storm's last volume request for the player was silence, so that a change of the
//   rain volume leaves a bed the storm has faded out silent.
// The rain volume observer's own writes are not requests of the storm and are not noted here.
// Main thread only. Empty players are ignored.
class PlayerFades {
public:
    PlayerFades() = default;
    PlayerFades(PlayerFades const&) = delete;
    PlayerFades& operator=(PlayerFades const&) = delete;
    ~PlayerFades() { cancelAll(); }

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

    std::vector<Entry> m_entries;
};

}
