#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/store/SettingsStore.h"

namespace nimbrel::settings {

// A settings key: its exact text and the type it is stored with. It converts to the key text,
// so it can be handed to the store directly (store.integerForKey(keys::currentStorm)); the
// typed read() and write() below also pick the matching store call.
template <typename T> struct Key {
    std::string_view name;

    constexpr operator std::string_view() const { return name; }
    friend constexpr bool operator==(Key key, std::string_view text) { return key.name == text; }
};

// Every key the screens and the engine share, with its exact text (misspellings included) and
// type. Integers are 64-bit in the store; every value written fits in 32 bits. Floats are
// single precision. An absent key reads 0 / 0.0 / false.
namespace keys {

// Storm kind last picked on the storm selector, 1 Summer .. 5 Custom; absent until first picked.
inline constexpr Key<std::int64_t> currentStorm { "currentStorm" };

// The custom storm's selectors, item values 1 to 4, as the screen stores them.
inline constexpr Key<std::int64_t> stormDistanceSlider { "stormDistanceSlider" }; // storm type
inline constexpr Key<std::int64_t> stormDurationSlider { "stormDurationSlider" }; // cycle
inline constexpr Key<std::int64_t> thunderIntensitySlider { "thunderIntensitySlider" }; // thunder
inline constexpr Key<std::int64_t> presetMoodslider { "presetMoodslider" }; // mood

// The custom storm's settings as the engine reads them.
inline constexpr Key<std::int64_t> stormApproach { "stormApproach" };
inline constexpr Key<std::int64_t> stormDuration { "stormDuration" };
inline constexpr Key<std::int64_t> thunderInensity { "thunderInensity" };

// The overall rain volume, a percentage 0 to 100; observed by the engine.
inline constexpr Key<float> rainVolume { "rainVolume" };

// Mixer levels, 0 to 1, of rainPlayer1..6, elementPlayer1..3, relaxPlayer, sleepPlayer and
// studyPlayer (thunderPlayer has none).
inline constexpr Key<float> rp1 { "rp1" };
inline constexpr Key<float> rp2 { "rp2" };
inline constexpr Key<float> rp3 { "rp3" };
inline constexpr Key<float> rp4 { "rp4" };
inline constexpr Key<float> rp5 { "rp5" };
inline constexpr Key<float> rp6 { "rp6" };
inline constexpr Key<float> ep1 { "ep1" };
inline constexpr Key<float> ep2 { "ep2" };
inline constexpr Key<float> ep3 { "ep3" };
inline constexpr Key<float> rep { "rep" };
inline constexpr Key<float> slp { "slp" };
inline constexpr Key<float> sp { "sp" };

// A sleep timer is set; observed by the main screen.
inline constexpr Key<bool> timerInOperation { "timerInOperation" };
// How long after the timer is started playback stops, whole seconds (read as 32-bit signed).
inline constexpr Key<std::int64_t> sleepTiming { "sleepTiming" };

// The welcome screen has been shown; the start hint has been shown.
inline constexpr Key<bool> firstRun { "firstRun" };
inline constexpr Key<bool> secondRun { "secondRun" };

// Keys the engine and the app add for themselves live in their own headers in this folder,
// in this namespace.

}

// Typed access. Integers and booleans go to the store as they are; a float is stored as the
// shortest decimal that reads back as the same float (0.7f is kept as 0.7, not 0.699999988).
template <typename T> T read(platform::SettingsStore const& store, Key<T> key);
template <typename T> void write(platform::SettingsStore& store, Key<T> key, std::type_identity_t<T> value);

// The double whose shortest decimal form is the float's.
double storedFloat(float value);

template <typename T> T read(platform::SettingsStore const& store, Key<T> key)
{
    if constexpr (std::is_same_v<T, bool>)
        return store.boolForKey(key);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return store.integerForKey(key);
    else if constexpr (std::is_same_v<T, float>)
        return static_cast<float>(store.floatForKey(key));
    else if constexpr (std::is_same_v<T, double>)
        return store.floatForKey(key);
    else {
        static_assert(std::is_same_v<T, std::string>, "a settings key holds an integer, float, bool or string");
        return store.stringForKey(key);
    }
}

template <typename T> void write(platform::SettingsStore& store, Key<T> key, std::type_identity_t<T> value)
{
    if constexpr (std::is_same_v<T, bool>)
        store.setBool(value, key);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        store.setInteger(value, key);
    else if constexpr (std::is_same_v<T, float>)
        store.setFloat(storedFloat(value), key);
    else if constexpr (std::is_same_v<T, double>)
        store.setFloat(value, key);
    else {
        static_assert(std::is_same_v<T, std::string>, "a settings key holds an integer, float, bool or string");
        store.setString(std::move(value), key);
    }
}

}
