#pragma once

#include <optional>

namespace nimbrel::platform {
class SettingsStore;
}

namespace nimbrel::settings {

// The one mapping from the custom storm's selectors (item values 1-4, stored under the
// selectors' own keys) to the keys the storm engine reads. Whoever sets a selector (the screen,
// the command line) stores its item through here, so both keys always agree.
//
//   storm type   "stormDistanceSlider"    1 Default, 2 Drizzle, 3 Heavy, 4 Random
//                -> "stormApproach"        0, 1, 2, 3
//   cycle        "stormDurationSlider"    1 Infinite, 2 5 mins, 3 10 mins, 4 15 mins
//                -> "stormDuration"        0 (runs once), 300, 600, 900 (seconds)
//   thunder      "thunderIntensitySlider" 1 Rarely, 2 Some, 3 Heavy, 4 Random
//                -> "thunderInensity"      1, 2, 4 (50 claps), 3
//   mood         "presetMoodslider"       1 None, 2 Sleep, 3 Relax, 4 Study (the engine reads it as is)
enum class CustomSelector {
    StormType,
    Cycle,
    Thunder,
    Mood,
};

// The engine value for a selector item; empty for an item outside 1-4.
std::optional<int> engineValueForItem(CustomSelector selector, int item);

// Stores the item under the selector's key and the engine value under the engine's key, then
// synchronises. False (nothing written) for an item outside 1-4.
bool storeCustomSelectorItem(platform::SettingsStore& store, CustomSelector selector, int item);

}
