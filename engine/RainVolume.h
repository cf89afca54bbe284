#pragma once

#include <memory>
#include <string_view>

#include "platform/store/SettingsStore.h"

namespace nimbrel {

class Fades;
class SoundBank;

// Whenever "rainVolume" changes, every looping player's volume becomes rain volume / 100 times
// its mixer level, at once, playing or not. A player the storm has faded to silence (the custom
// storm's outgoing bed, a bed fading out) stays silent: the rain volume scales what the storm
// plays, it does not bring back what the storm has ended. Main thread only.
class RainVolume {
public:
    RainVolume(platform::SettingsStore& store, SoundBank& bank, Fades& fades);

    // Starts observing "rainVolume" (writes before this reach no one).
    void observe();
    void observeValueForKeyPath(std::string_view keyPath, platform::SettingsStore const* object);

private:
    platform::SettingsStore& m_store;
    SoundBank& m_bank;
    Fades& m_fades;
    platform::Subscription m_observation;
};

}
