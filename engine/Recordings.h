#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/audio/TextureRecipe.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

// The sound bank's one table: every recording the app plays, in the order the launch loads
// them. The engine's players, the check for missing recordings, the generator that synthesises
// the bank, its tests and the build's list of generated files all read it. It is written once,
// as data the build reads too: engine/Recordings.tsv, whose rows reach C++ here.

// The thirteen players of the bank, in load order.
enum class PlayerSlot : std::size_t {
    rainPlayer1,
    rainPlayer2,
    rainPlayer3,
    rainPlayer4,
    rainPlayer5,
    rainPlayer6,
    thunderPlayer,
    elementPlayer1,
    elementPlayer2,
    elementPlayer3,
    sleepPlayer,
    relaxPlayer,
    studyPlayer,
};
inline constexpr std::size_t playerSlotCount = 13;

enum class RecordingRole {
    RainBed, // an endless rain loop a storm kind is built on
    Element, // an endless loop laid over the rain (birdsong, wind, brook)
    MoodPad, // an endless pad under the custom storm
    Clap, // one thunder clap, played once
};

struct Recording {
    std::string_view fileName;
    RecordingRole role;
    // The player it fills at launch; claps other than the launch one fill none (each clap makes
    // a new player when it sounds).
    std::optional<PlayerSlot> slot;
    bool loops;
    // The mixer level key scaling the player's volume under the rain volume; none for claps.
    std::optional<settings::Key<float>> levelKey;
    // What a person calls it (the mixer's labels).
    std::string_view label;
};

namespace recordings {

using enum PlayerSlot;
using enum RecordingRole;

inline constexpr auto all = std::to_array<Recording>({
#include "engine/RecordingsTable.inc"
});

// The claps a thunder schedule picks from, numbered 1 to clapCount.
inline constexpr int clapCount = 4;
inline constexpr std::string_view clapFile(int number)
{
    return all[all.size() - clapCount + number - 1].fileName;
}

// The claps heard close by, whose onsets are cracks that other claps may borrow.
inline constexpr bool isNearCrack(std::string_view fileName)
{
    return fileName == "thunder.m4a" || fileName == "thunder1.m4a";
}

// The players come first, in slot order.
inline constexpr Recording const& forSlot(PlayerSlot slot)
{
    return all[static_cast<std::size_t>(slot)];
}

inline constexpr bool slotsInOrder()
{
    for (std::size_t i = 0; i < playerSlotCount; ++i)
        if (all[i].slot != static_cast<PlayerSlot>(i))
            return false;
    for (std::size_t i = playerSlotCount; i < all.size(); ++i)
        if (all[i].slot || all[i].role != Clap)
            return false;
    return all.size() == playerSlotCount + clapCount;
}
static_assert(slotsInOrder());

}

// The texture voices: looping recordings that play without their fixed cycle (a floor cut into
// segments at random, with drops or bird phrases drawn live). A recording not named here plays
// its loop as recorded.
struct RecordingTexture {
    std::string_view fileName;
    platform::TextureRecipe recipe;
};

namespace textures {

using platform::BirdRecipe;
using platform::DropRecipe;
using platform::FloorRecipe;

// Rain and noise-like elements: short segments at a slightly changed rate, so no stretch of
// drops lines up with another; near drops as each bed's recipe has them (Marshall-Palmer for its
// rate, on its surfaces).
inline constexpr FloorRecipe rainFloor {};
inline constexpr FloorRecipe windFloor { 2.0, 6.0, 0.5, 1.5, 0.03, false };
// Pads are tonal: long segments, long fades, no change of rate (it would put them out of tune).
inline constexpr FloorRecipe padFloor { 6.0, 16.0, 2.0, 4.0, 0.0, false };

inline constexpr std::array<RecordingTexture, 12> all { {
    { .fileName = "summer.m4a", .recipe = { rainFloor, DropRecipe { 10, 1.0, 0.0, 0.0, 0.45, -16.0, 0.8 }, {} } },
    { .fileName = "spring.m4a", .recipe = { rainFloor, DropRecipe { 18, 3.0, 0.5, 0.0, 0.15, -16.0, 0.8 }, {} } },
    { .fileName = "heavy.m4a", .recipe = { rainFloor, DropRecipe { 40, 30.0, 0.1, 0.63, 0.0, -14.0, 0.9 }, {} } },
    { .fileName = "forrest_master.m4a",
        .recipe = { rainFloor, DropRecipe { 24, 8.0, 0.0, 0.0, 0.75, -15.0, 0.9 }, {} } },
    { .fileName = "super_1.m4a", .recipe = { rainFloor, DropRecipe { 50, 80.0, 0.25, 0.22, 0.0, -14.0, 0.9 }, {} } },
    { .fileName = "rolling.m4a", .recipe = { rainFloor, DropRecipe { 24, 15.0, 0.2, 0.0, 0.3, -15.0, 0.9 }, {} } },
    { .fileName = "birds.m4a", .recipe = { FloorRecipe { .silent = true }, {}, BirdRecipe { 5, 6.0, -9.5, 0.85 } } },
    { .fileName = "custom1.m4a", .recipe = { windFloor, {}, {} } },
    { .fileName = "elements_3.m4a", .recipe = { FloorRecipe { 1.0, 3.0, 0.2, 0.5, 0.04, false }, {}, {} } },
    { .fileName = "pad5.m4a", .recipe = { padFloor, {}, {} } },
    { .fileName = "pad4.m4a", .recipe = { padFloor, {}, {} } },
    { .fileName = "pad1.m4a", .recipe = { padFloor, {}, {} } },
} };

// The texture of a recording by its file name; none for a recording that plays as recorded.
inline constexpr std::optional<platform::TextureRecipe> forFile(std::string_view fileName)
{
    for (auto const& texture : all)
        if (texture.fileName == fileName)
            return texture.recipe;
    return std::nullopt;
}

// Every texture names a looping recording of the table, and no clap.
inline constexpr bool namesLoops()
{
    for (auto const& texture : all) {
        bool found = false;
        for (auto const& recording : recordings::all)
            found = found || (recording.fileName == texture.fileName && recording.loops);
        if (!found)
            return false;
    }
    return true;
}
static_assert(namesLoops());

}

}
