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

// The sleep timer's fade: over how many minutes before the stop the whole mix fades out. The timer
// panel offers 0 (off), 1, 5, 15 and 30; the command line stores any duration (--sleep-fade 90s is
// 1.5). Absent, not a number or not above 0: off, and the stop is as it always was.
inline constexpr Key<double> sleepFadeMinutes { "sleepFadeMinutes" };
// When the sleep timer has stopped the storm and its fade-out is over, ask the system to suspend.
inline constexpr Key<bool> sleepThenSuspend { "sleepThenSuspend" };
// What the storm does when the sound output it plays on is lost or replaced: "pause" (also when
// absent or anything else) stops it with a short fade; "follow" plays on wherever the sound goes.
inline constexpr Key<std::string> outputChangePolicy { "outputChangePolicy" };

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

// The sleep fade's length in seconds: 0 when off (see sleepFadeMinutes), at most a day.
inline double readSleepFadeSeconds(platform::SettingsStore const& store)
{
    if (!store.holdsNumber(keys::sleepFadeMinutes))
        return 0;
    double const minutes = read(store, keys::sleepFadeMinutes);
    return minutes > 0 ? std::min(minutes * 60.0, 86400.0) : 0.0; // not-a-number fails the comparison
}

// True unless the stored policy is "follow".
inline bool pausesOnOutputChange(platform::SettingsStore const& store)
{
    return read(store, keys::outputChangePolicy) != "follow";
}

}
