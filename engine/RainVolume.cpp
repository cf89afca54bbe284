/*
 * Rescales the looping players when the stored rain volume changes. The store calls back with the
 * key, and the handler walks the recording table, passing over entries without a slot or a level
 * key.
 */
#include "engine/RainVolume.h"

#include "engine/Fades.h"
#include "engine/SoundBank.h"
#include "platform/log/Log.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

RainVolume::RainVolume(platform::SettingsStore& store, SoundBank& bank, Fades& fades)
    : m_store(store)
    , m_bank(bank)
    , m_fades(fades)
{
}

void RainVolume::observe()
{
    m_observation = m_store.observe(std::string(settings::keys::rainVolume),
        [this](std::string_view key) { observeValueForKeyPath(key, &m_store); });
}

void RainVolume::observeValueForKeyPath(std::string_view keyPath, platform::SettingsStore const* object)
{
    if (object != &m_store || keyPath != settings::keys::rainVolume)
        return;
    float const m = settings::read(m_store, settings::keys::rainVolume) / 100.0f;
    platform::logDebugf("volume = %f", static_cast<double>(m));
    for (auto const& recording : recordings::all) {
        if (!recording.slot || !recording.levelKey)
            continue;
        auto& player = m_bank[*recording.slot];
        if (m_fades.isSilencedByStorm(player))
            continue;
        // Rain volume 50 and level 0.8 give 0.4. This goes straight to the player, so it is not
        // noted as a request of the storm.
        player.setVolume(m * settings::read(m_store, *recording.levelKey));
    }
}

}
