#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "settings/SettingsKeys.h"

// Keys the storm engine and the app add to the shared ones, with their type.
namespace nimbrel::settings::keys {

// Wall-clock seconds since 1970 at which the armed sleep timer falls due. Written when the
// countdown is armed, removed when it ends or is cancelled; read at launch to re-arm it.
inline constexpr Key<double> sleepTimerDueAt { "sleepTimerDueAt" };

// How loud thunder claps are, 0 (silent) to 1 (as drawn), set on the mixer screen. Absent means
// 1; anything outside 0..1 is clamped. Scales every clap's volume.
inline constexpr Key<float> thunderLevel { "thunderLevel" };

// The analytics client's application key and server address (https). No built-in values:
// with either empty, nothing is sent anywhere.
inline constexpr Key<std::string> analyticsAppKey { "analyticsAppKey" };
inline constexpr Key<std::string> analyticsServerAddress { "analyticsServerAddress" };

}

namespace nimbrel::settings {

// A level (a mixer level or the thunder level) as the sound uses it: absent or not a number is full,
// anything else is clamped to 0..1.
inline float readLevel(platform::SettingsStore const& store, Key<float> key)
{
    if (!store.holdsNumber(key))
        return 1.0f;
    float const level = read(store, key);
    return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
}

}
