#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace nimbrel::platform {
class SettingsStore;
}

namespace nimbrel {

class AppDelegate;

// What `nimbrel run` and `nimbrel render` share: reading storm options from the command line,
// finding the recordings, and acting as the screen's controls would.

// The kind's name on the command line ("heavy" for 3).
std::string_view stormName(int kind);
// summer|spring|heavy|rolling|custom (any case) or 1-5.
std::optional<int> parseStormKind(std::string_view text);
// Whole or decimal seconds ("90", "2.5"), or with a unit: "90s", "10m", "8h". Above 0.
std::optional<double> parseDuration(std::string_view text);
// The shortest duration accepted: 10 ms, one step of the offline renderer.
inline constexpr double shortestDuration = 0.01;
// Parse failures as CLI11 validator messages (empty string: fine).
std::string checkStormKind(std::string const& text);
std::string checkDuration(std::string const& text);
// A duration the running app's sleep timer can count down: at most a day, as the timer panel
// reaches (a longer one would be refused at the next start).
std::string checkSleepDuration(std::string const& text);

// The resource directory: `explicitDirectory` when given (it must exist), else the one next to
// the executable (bin/../resources), else the install locations. A one-line failure when none
// is there.
platform::Result<std::filesystem::path> locateResources(std::optional<std::filesystem::path> const& explicitDirectory);

// As picking the kind on the storm selector: play it, then store it as the current storm (so
// the thunder windows renew for it).
void pickStorm(AppDelegate& delegate, platform::SettingsStore& store, int kind);
// As the timer panel: arm the flag and the span, then start the countdown.
void armSleepTimer(AppDelegate& delegate, platform::SettingsStore& store, int seconds);

}
