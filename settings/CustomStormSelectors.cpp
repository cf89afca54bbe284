/*
 * Turns a selector's item into the number the engine reads and stores both. Storing looks the
 * value up first, so a rejected item leaves the settings untouched, and it synchronises once after
 * its writes.
 */
#include "settings/CustomStormSelectors.h"

#include <array>

#include "platform/store/SettingsStore.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::settings {

namespace {

struct Mapping {
    Key<std::int64_t> selectorKey;
    std::optional<Key<std::int64_t>> engineKey; // none: the engine reads the selector's key itself
    // Indexed by item minus one: item 1 reads element 0.
    std::array<int, 4> engineValues;
};

Mapping const& mappingFor(CustomSelector selector)
{
    static Mapping const stormType { keys::stormDistanceSlider, keys::stormApproach, { 0, 1, 2, 3 } };
    static Mapping const cycle { keys::stormDurationSlider, keys::stormDuration, { 0, 300, 600, 900 } };
    // Not in ascending order: item 3 stores 4 and item 4 stores 3, so sorting these would swap the
    // two.
    static Mapping const thunder { keys::thunderIntensitySlider, keys::thunderInensity, { 1, 2, 4, 3 } };
    static Mapping const mood { keys::presetMoodslider, std::nullopt, { 1, 2, 3, 4 } };
    switch (selector) {
    case CustomSelector::StormType:
        return stormType;
    case CustomSelector::Cycle:
        return cycle;
    case CustomSelector::Thunder:
        return thunder;
    case CustomSelector::Mood:
        // Leaves the switch for the final return, which a value outside the enum reaches too.
        break;
    }
    return mood;
}

}

std::optional<int> engineValueForItem(CustomSelector selector, int item)
{
    if (item < 1 || item > 4)
        return std::nullopt;
    return mappingFor(selector).engineValues[static_cast<std::size_t>(item - 1)];
}

bool storeCustomSelectorItem(platform::SettingsStore& store, CustomSelector selector, int item)
{
    auto const value = engineValueForItem(selector, item);
    if (!value)
        return false;
    auto const& mapping = mappingFor(selector);
    write(store, mapping.selectorKey, item);
    // Mood skips this: its engine value equals the item just written.
    if (mapping.engineKey)
        write(store, *mapping.engineKey, *value);
    store.synchronize();
    return true;
}

}
