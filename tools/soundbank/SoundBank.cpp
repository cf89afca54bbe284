#include "tools/soundbank/SoundBank.h"

#include "tools/soundbank/io/M4aWriter.h"
#include "tools/soundbank/synth/Mastering.h"
#include "tools/soundbank/synth/Birdsong.h"
#include "tools/soundbank/synth/Brook.h"
#include "tools/soundbank/synth/PadSynth.h"
#include "tools/soundbank/synth/RainBed.h"
#include "tools/soundbank/synth/Thunder.h"
#include "tools/soundbank/synth/Wind.h"

namespace nimbrel::soundbank {

namespace {

// Loudness targets: rain beds between the quiet streaming levels and broadcast level; pads and
// elements quieter, under the rain.
constexpr double kBedLufs = -20.0;
constexpr double kUnderLufs = -24.0;
// A clap's loudest 400 ms: at the engine's mean clap volume (0.35) over a bed at 0.9 the mix
// rises about 7 LU above the bed. 0.35 x clap = bed(-20) + 20 log 0.9 + 6.0 dB.
constexpr double kClapMaxMomentary = -5.8;
// Sample peak ceilings before encoding; the AAC round trip adds a little.
constexpr double kLoopCeiling = 0.76;
constexpr double kClapCeiling = 0.78;
constexpr int kBitRate = 192000;

RecordingRecipe bed(std::string name, std::uint64_t salt, RainBedRecipe rain)
{
    return { std::move(name), Role::RainBed, true, kBedLufs, salt,
        [rain](SynthRandom& random) { return renderRainBed(rain, kLoopFrames, random); }, 3.0 };
}

RecordingRecipe element(std::string name, std::uint64_t salt, StereoBuffer (*render)(std::size_t, SynthRandom&))
{
    return { std::move(name), Role::Element, true, kUnderLufs, salt,
        [render](SynthRandom& random) { return render(kLoopFrames, random); }, 2.0 };
}

RecordingRecipe pad(std::string name, std::uint64_t salt, PadRecipe recipe)
{
    return { std::move(name), Role::Pad, true, kUnderLufs, salt,
        [recipe](SynthRandom& random) { return renderPad(recipe, kLoopFrames, random); }, 2.5 };
}

RecordingRecipe clap(std::string name, std::uint64_t salt, ThunderRecipe recipe)
{
    return { std::move(name), Role::Clap, false, kClapMaxMomentary, salt,
        [recipe](SynthRandom& random) { return renderThunder(recipe, random); }, 0.5 };
}

std::vector<RecordingRecipe> makeRecipes()
{
    std::vector<RecordingRecipe> recipes;
    recipes.push_back(bed("summer.m4a", 1,
        { .rainRate = 1.0,
            .nearDropsPerSecond = 150,
            .bubbleShare = 0.35,
            .surfaces = { { Surface::Ground, 1.0 } },
            .dripsPerSecond = 3.0,
            .dripSurface = Surface::Water,
            .sheetDb = -2.0,
            .sheetHighPass = 300,
            .sheetLowPass = 8000,
            .gustDb = 0.6 }));
    recipes.push_back(bed("spring.m4a", 2,
        { .rainRate = 3.0,
            .nearDropsPerSecond = 400,
            .bubbleShare = 0.3,
            .surfaces = { { Surface::Ground, 0.5 }, { Surface::Leaves, 0.5 } },
            .dripsPerSecond = 2.0,
            .dripSurface = Surface::Leaves,
            .sheetDb = 0.0,
            .sheetHighPass = 250,
            .sheetLowPass = 7500,
            .gustDb = 0.6 }));
    recipes.push_back(bed("heavy.m4a", 3,
        { .rainRate = 30.0,
            .nearDropsPerSecond = 2800,
            .bubbleShare = 0.25,
            .surfaces = { { Surface::Ground, 0.5 }, { Surface::Roof, 0.5 } },
            .dripsPerSecond = 6.0,
            .dripSurface = Surface::Water,
            .sheetDb = 6.0,
            .sheetHighPass = 200,
            .sheetLowPass = 6500,
            .gustDb = 0.7 }));
    recipes.push_back(bed("forrest_master.m4a", 4,
        { .rainRate = 8.0,
            .nearDropsPerSecond = 800,
            .bubbleShare = 0.1,
            .surfaces = { { Surface::Leaves, 0.78 }, { Surface::Litter, 0.22 } },
            .dripsPerSecond = 8.0,
            .dripSurface = Surface::Litter,
            .sheetDb = 2.0,
            .sheetHighPass = 300,
            .sheetLowPass = 6000,
            .gustDb = 0.8 }));
    recipes.push_back(bed("super_1.m4a", 5,
        { .rainRate = 80.0,
            .nearDropsPerSecond = 5000,
            .bubbleShare = 0.2,
            .surfaces = { { Surface::Ground, 0.6 }, { Surface::Roof, 0.4 } },
            .dripsPerSecond = 10.0,
            .dripSurface = Surface::Water,
            .sheetDb = 10.0,
            .sheetHighPass = 200,
            .sheetLowPass = 7000,
            .gustDb = 0.7 }));
    recipes.push_back(bed("rolling.m4a", 6,
        { .rainRate = 15.0,
            .nearDropsPerSecond = 1200,
            .bubbleShare = 0.2,
            .surfaces = { { Surface::Ground, 0.6 }, { Surface::Leaves, 0.4 } },
            .dripsPerSecond = 4.0,
            .dripSurface = Surface::Water,
            .sheetDb = 4.0,
            .sheetHighPass = 250,
            .sheetLowPass = 7000,
            .gustDb = 0.5,
            .rumbleDb = -3.0 }));

    recipes.push_back(element("birds.m4a", 7, renderBirdsong));
    recipes.push_back(element("custom1.m4a", 8, renderWind));
    recipes.push_back(element("elements_3.m4a", 9, renderBrook));

    // Mood pads, darkest to brightest: Sleep (D2 A2 D3 F#3 A3 E4, rolled off at 900 Hz), Relax,
    // Study.
    recipes.push_back(pad("pad5.m4a", 10,
        { .chords = { { 38, 45, 50, 54, 57, 64 }, { 38, 45, 50, 55, 59, 64 } },
            .bandwidthCents = 30,
            .harmonics = 24,
            .harmonicSlope = 1.5,
            .rolloffHz = 900,
            .swellCycles = 2 }));
    recipes.push_back(pad("pad4.m4a", 11,
        { .chords = { { 41, 48, 57, 64, 67, 72 }, { 38, 45, 53, 60, 64, 69 } },
            .bandwidthCents = 40,
            .harmonics = 24,
            .harmonicSlope = 1.3,
            .rolloffHz = 1600,
            .swellCycles = 3 }));
    recipes.push_back(pad("pad1.m4a", 12,
        { .chords = { { 48, 55, 62, 64, 71, 76 }, { 45, 52, 60, 67, 71, 76 } },
            .bandwidthCents = 22,
            .harmonics = 28,
            .harmonicSlope = 1.0,
            .rolloffHz = 3200,
            .swellCycles = 4 }));

    // Claps: near single cracks and distant rolling peals.
    recipes.push_back(clap("thunder.m4a", 13,
        { .distanceKm = 4.5,
            .cloudBaseKm = 3.5,
            .cloudRunKm = 4.0,
            .strokes = 2,
            .branches = 3,
            .seconds = 14.0,
            .deepRollDb = -5.0,
            .echoDb = -7.0 }));
    recipes.push_back(clap("thunder1.m4a", 14,
        { .distanceKm = 1.2,
            .cloudBaseKm = 2.5,
            .cloudRunKm = 1.0,
            .strokes = 1,
            .branches = 4,
            .seconds = 11.0,
            .deepRollDb = -7.0,
            .echoDb = -9.0 }));
    recipes.push_back(clap("thunder2.m4a", 15,
        { .distanceKm = 7.5,
            .cloudBaseKm = 4.0,
            .cloudRunKm = 5.0,
            .strokes = 2,
            .branches = 2,
            .seconds = 15.0,
            .deepRollDb = -4.0,
            .echoDb = -6.0 }));
    recipes.push_back(clap("thunder3.m4a", 16,
        { .distanceKm = 3.0,
            .cloudBaseKm = 3.0,
            .cloudRunKm = 3.0,
            .strokes = 3,
            .branches = 3,
            .seconds = 13.0,
            .deepRollDb = -6.0,
            .echoDb = -8.0 }));
    recipes.push_back(clap("thunder4.m4a", 17,
        { .distanceKm = 1.8,
            .cloudBaseKm = 3.0,
            .cloudRunKm = 1.5,
            .strokes = 2,
            .branches = 4,
            .seconds = 12.0,
            .deepRollDb = -7.0,
            .echoDb = -8.0 }));
    return recipes;
}

}

std::vector<RecordingRecipe> const& soundBankRecipes()
{
    static std::vector<RecordingRecipe> const recipes = makeRecipes();
    return recipes;
}

StereoBuffer renderRecording(RecordingRecipe const& recipe, std::uint64_t seed)
{
    SynthRandom random(seed * 0x100000001b3ULL + recipe.seedSalt);
    StereoBuffer sound = recipe.synthesise(random);
    if (recipe.loops)
        masterLoop(sound, recipe.targetLufs, kLoopCeiling);
    else
        masterOneShot(sound, recipe.targetLufs, kClapCeiling);
    return sound;
}

std::optional<std::string> generateRecording(
    RecordingRecipe const& recipe, std::filesystem::path const& directory, std::uint64_t seed)
{
    StereoBuffer const sound = renderRecording(recipe, seed);
    auto const path = directory / recipe.fileName;
    if (!recipe.loops)
        return writeM4a(path, sound, std::nullopt, kBitRate);
    LoopLayout const layout { .start = 4096, .length = sound.frames(), .crossfade = 2048 };
    return writeM4a(path, layOutLoop(sound, layout), layout, kBitRate);
}

}
