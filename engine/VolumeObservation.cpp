// Volume observation: whenever "rainVolume" changes, every looping player's volume becomes
// rain volume / 100 times its mixer level, at once, playing or not. A player the storm has
// faded to silence (the custom storm's outgoing bed, a bed fading out) stays silent: the rain
// volume scales what the storm plays, it does not bring back what the storm has ended.

#include <array>
#include <utility>

#include "app/AppDelegate.h"
#include "platform/log/Log.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

void AppDelegate::observeValueForKeyPath(std::string_view keyPath, platform::SettingsStore const* object)
{
    if (object != &m_store || keyPath != settings::keys::rainVolume)
        return;
    platform::logf("volume = %f",
        static_cast<double>(static_cast<float>(m_store.floatForKey(settings::keys::rainVolume)) / 100.0f));
    float const m = static_cast<float>(m_store.floatForKey(settings::keys::rainVolume)) / 100.0f;

    std::array<std::pair<platform::AudioPlayer*, std::string_view>, 12> const levels { {
        { &m_rainPlayer1, settings::keys::rp1 },
        { &m_rainPlayer2, settings::keys::rp2 },
        { &m_rainPlayer3, settings::keys::rp3 },
        { &m_rainPlayer4, settings::keys::rp4 },
        { &m_rainPlayer5, settings::keys::rp5 },
        { &m_rainPlayer6, settings::keys::rp6 },
        { &m_elementPlayer1, settings::keys::ep1 },
        { &m_elementPlayer2, settings::keys::ep2 },
        { &m_elementPlayer3, settings::keys::ep3 },
        { &m_relaxPlayer, settings::keys::rep },
        { &m_sleepPlayer, settings::keys::slp },
        { &m_studyPlayer, settings::keys::sp },
    } };
    for (auto const& [player, key] : levels) {
        if (m_fades.isSilencedByStorm(*player))
            continue;
        float const level = static_cast<float>(m_store.floatForKey(key));
        player->setVolume(m * level);
    }
}

}
