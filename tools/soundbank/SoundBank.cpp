#include "tools/soundbank/SoundBank.h"

#include "engine/Recordings.h"

#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/SeamScore.h"
#include "tools/soundbank/io/M4aReader.h"
#include "tools/soundbank/io/M4aWriter.h"
#include "tools/soundbank/synth/Mastering.h"
#include "tools/soundbank/synth/Birdsong.h"
#include "tools/soundbank/synth/Brook.h"
#include "tools/soundbank/synth/PadSynth.h"
#include "tools/soundbank/synth/RainBed.h"
#include "tools/soundbank/synth/Thunder.h"
#include "tools/soundbank/synth/Wind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

namespace nimbrel::soundbank {

namespace {

// Loudness targets: rain beds between the quiet streaming levels and broadcast level; pads and
// elements quieter, under the rain.
constexpr double kBedLufs = -20.0;
constexpr double kUnderLufs = -24.0;
// Mood pads play at 0.6 under a bed at 0.9 (-4.4 dB against -0.9 dB): at -21 LUFS they sit about
// 4.5 LU under the bed, present in the low bands the rain leaves free.
constexpr double kPadLufs = -21.0;
// A clap's loudest 400 ms as played (its gain tag included): at the engine's mean clap volume
// (0.35) over a bed at 0.9 the mix rises about 7 LU above the bed.
// 0.35 x clap = bed(-20) + 20 log 0.9 + 6.0 dB.
constexpr double kClapMaxMomentary = -5.8;
// Sample peak ceilings before encoding; the AAC round trip adds a little.
// Rain beds are impulsive: AAC lifts their sharpest ticks by up to 2 dB, so loops start lower.
constexpr double kLoopCeiling = 0.68;
constexpr double kClapCeiling = 0.80;
constexpr int kBitRate = 192000;

RecordingRecipe bed(std::string name, std::uint64_t salt, RainBedRecipe rain)
{
    return { std::move(name), Role::RainBed, true, kBedLufs, salt,
        [rain](SynthRandom& random) { return renderRainBed(rain, kBedLoopFrames, random); }, 3.0 };
}

RecordingRecipe element(
    std::string name, std::uint64_t salt, StereoBuffer (*render)(std::size_t, SynthRandom&), double costHint = 2.0)
{
    return { std::move(name), Role::Element, true, kUnderLufs, salt,
        [render](SynthRandom& random) { return render(kElementLoopFrames, random); }, costHint };
}

RecordingRecipe pad(std::string name, std::uint64_t salt, PadRecipe recipe)
{
    return { std::move(name), Role::Pad, true, kPadLufs, salt,
        [recipe](SynthRandom& random) { return renderPad(recipe, kLoopFrames, random); }, 2.5 };
}

RecordingRecipe clap(std::string name, std::uint64_t salt, ThunderRecipe recipe)
{
    return { std::move(name), Role::Clap, false, kClapMaxMomentary, salt,
        [recipe](SynthRandom& random) { return renderThunder(recipe, random); }, 0.5, recipe.distanceKm < 2.0 };
}

std::vector<RecordingRecipe> makeRecipes()
{
    std::vector<RecordingRecipe> recipes;
    // Each bed sounds like its scene: summer drops on leaves and dry ground; spring rain with
    // puddles (bubbles ringing up to 16 kHz); heavy rain drumming on a roof; a forest under its
    // canopy (muffled patter above, big drips below); super_1 a downpour; rolling a soft, wide
    // rain with distant rumbles.
    recipes.push_back(bed("summer.m4a", 1,
        { .rainRate = 1.0,
            .nearDropsPerSecond = 150,
            .bubbleShare = 0.0,
            .surfaces = { { Surface::Ground, 0.55 }, { Surface::Leaves, 0.45 } },
            .dripsPerSecond = 1.0,
            .dripSurface = Surface::Leaves,
            .floor = { { .dropsPerSecond = 900, .lowHz = 1500, .highHz = 9000, .levelDb = -4.0 },
                { .dropsPerSecond = 500, .lowHz = 800, .highHz = 8000, .ringHz = 2800, .ringQ = 4.0, .levelDb = -6.0 },
                { .dropsPerSecond = 300, .lowHz = 5000, .highHz = 16000, .levelDb = -12.0 } },
            .gustDb = 0.6 }));
    recipes.push_back(bed("spring.m4a", 2,
        { .rainRate = 3.0,
            .nearDropsPerSecond = 400,
            .bubbleShare = 0.5,
            .surfaces = { { Surface::Ground, 0.7 }, { Surface::Leaves, 0.3 } },
            .dripsPerSecond = 1.5,
            .dripSurface = Surface::Water,
            .floor = { { .dropsPerSecond = 1500, .lowHz = 1200, .highHz = 8000, .levelDb = -3.0 },
                { .dropsPerSecond = 1200,
                    .lowHz = 6000,
                    .highHz = 17000,
                    .ringHz = 12500,
                    .ringQ = 5.0,
                    .levelDb = -8.0 },
                { .dropsPerSecond = 500,
                    .lowHz = 2000,
                    .highHz = 12000,
                    .ringHz = 6500,
                    .ringQ = 8.0,
                    .levelDb = -9.0 } },
            .gustDb = 0.6 }));
    recipes.push_back(bed("heavy.m4a", 3,
        { .rainRate = 30.0,
            .nearDropsPerSecond = 2800,
            .bubbleShare = 0.1,
            .surfaces = { { Surface::Ground, 0.3 }, { Surface::Roof, 0.7 } },
            .dripsPerSecond = 3.0,
            .dripSurface = Surface::Water,
            .floor
            = { { .dropsPerSecond = 8000, .lowHz = 250, .highHz = 5000, .ringHz = 900, .ringQ = 2.5, .levelDb = 0.0 },
                { .dropsPerSecond = 5000, .lowHz = 800, .highHz = 7000, .levelDb = -2.0 },
                { .dropsPerSecond = 2000, .lowHz = 4000, .highHz = 14000, .levelDb = -12.0 } },
            .gustDb = 0.7 }));
    recipes.push_back(bed("forrest_master.m4a", 4,
        { .rainRate = 8.0,
            .nearDropsPerSecond = 800,
            .bubbleShare = 0.0,
            .surfaces = { { Surface::Leaves, 0.75 }, { Surface::Litter, 0.25 } },
            .dripsPerSecond = 4.0,
            .dripSurface = Surface::Litter,
            .floor
            = { { .dropsPerSecond = 900, .lowHz = 600, .highHz = 6000, .ringHz = 3200, .ringQ = 3.0, .levelDb = -3.0 },
                { .dropsPerSecond = 1500, .lowHz = 300, .highHz = 3000, .levelDb = -3.0 } },
            .gustDb = 0.8,
            .leafLow = 1200.0,
            .leafHigh = 4500.0 }));
    recipes.push_back(bed("super_1.m4a", 5,
        { .rainRate = 80.0,
            .nearDropsPerSecond = 5000,
            .bubbleShare = 0.25,
            .surfaces = { { Surface::Ground, 0.7 }, { Surface::Roof, 0.3 } },
            .dripsPerSecond = 4.0,
            .dripSurface = Surface::Water,
            .floor = { { .dropsPerSecond = 20000, .lowHz = 300, .highHz = 10000, .levelDb = 2.0 },
                { .dropsPerSecond = 6000, .lowHz = 3000, .highHz = 16000, .levelDb = -4.0 } },
            .gustDb = 0.7 }));
    recipes.push_back(bed("rolling.m4a", 6,
        { .rainRate = 15.0,
            .nearDropsPerSecond = 1200,
            .bubbleShare = 0.2,
            .surfaces = { { Surface::Ground, 0.6 }, { Surface::Leaves, 0.4 } },
            .dripsPerSecond = 2.0,
            .dripSurface = Surface::Water,
            .floor = { { .dropsPerSecond = 5000, .lowHz = 250, .highHz = 5000, .levelDb = 0.0 },
                { .dropsPerSecond = 1500, .lowHz = 2500, .highHz = 12000, .levelDb = -8.0 } },
            .gustDb = 0.5,
            .rumbleDb = -3.0 }));

    recipes.push_back(element("birds.m4a", 7, renderBirdsong, 4.0)); // the slowest: started first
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

    // Claps, each its own kind of thunder (thunder.m4a is the one loaded at launch; it is a clap
    // like the others): a near crack, a near crack with a short roll, a peal of separate strokes
    // from a few kilometres, a distant roll, a long rumbling peal.
    recipes.push_back(clap("thunder.m4a", 13,
        { .distanceKm = 1.4,
            .cloudBaseKm = 2.5,
            .cloudRunKm = 1.5,
            .strokes = 2,
            .strokeGapLow = 0.4,
            .strokeGapHigh = 0.9,
            .branches = 3,
            .groundCrack = 4.0,
            .seconds = 9.0,
            .deepRollDb = -15.0,
            .echoDb = -5.0,
            .brightHz = 9000.0,
            .dullHz = 350.0,
            .dullingSeconds = 1.5 }));
    recipes.push_back(clap("thunder1.m4a", 14,
        { .distanceKm = 0.7,
            .cloudBaseKm = 2.0,
            .cloudRunKm = 1.6,
            .strokes = 2,
            .strokeGapLow = 0.8,
            .strokeGapHigh = 1.4,
            .branches = 4,
            .groundCrack = 8.0,
            .seconds = 8.0,
            .deepRollDb = -15.0,
            .echoDb = -2.0,
            .brightHz = 10000.0,
            .dullHz = 400.0,
            .dullingSeconds = 1.0 }));
    recipes.push_back(clap("thunder2.m4a", 15,
        { .distanceKm = 3.5,
            .cloudBaseKm = 3.5,
            .cloudRunKm = 2.0,
            .strokes = 4,
            .strokeGapLow = 0.35,
            .strokeGapHigh = 0.9,
            .branches = 3,
            .seconds = 10.0,
            .deepRollDb = -14.0,
            .echoDb = -8.0,
            .brightHz = 6000.0,
            .dullHz = 250.0,
            .dullingSeconds = 1.2 }));
    recipes.push_back(clap("thunder3.m4a", 16,
        { .distanceKm = 9.0,
            .cloudBaseKm = 4.0,
            .cloudRunKm = 7.0,
            .cloudAway = 0.8,
            .strokes = 2,
            .strokeGapLow = 0.5,
            .strokeGapHigh = 1.2,
            .branches = 2,
            .groundCrack = 0.0,
            .seconds = 18.0,
            .deepRollDb = -22.0,
            .echoDb = -7.0,
            .brightHz = 2500.0,
            .dullHz = 250.0,
            .dullingSeconds = 4.0 }));
    recipes.push_back(clap("thunder4.m4a", 17,
        { .distanceKm = 2.5,
            .cloudBaseKm = 3.0,
            .cloudRunKm = 4.5,
            .cloudAway = 0.6,
            .strokes = 3,
            .strokeGapLow = 0.4,
            .strokeGapHigh = 1.2,
            .branches = 3,
            .groundCrack = 0.5,
            .seconds = 16.0,
            .deepRollDb = -12.0,
            .echoDb = -8.0,
            .brightHz = 7000.0,
            .dullHz = 300.0,
            .dullingSeconds = 3.0 }));
    return recipes;
}

}

// The app's recordings table names what the bank holds; the recipes must make exactly those
// files, looping where the app loops them. A mismatch is a programming error caught at once.
std::vector<RecordingRecipe> checkedAgainstTheApp(std::vector<RecordingRecipe> recipes)
{
    auto fail = [](std::string const& what) {
        std::fprintf(stderr, "nimbrel-soundbank: recipes and engine/Recordings.h disagree: %s\n", what.c_str());
        std::abort();
    };
    for (auto const& recording : recordings::all) {
        auto const count = std::count_if(recipes.begin(), recipes.end(),
            [&](RecordingRecipe const& recipe) { return recipe.fileName == recording.fileName; });
        if (count != 1)
            fail(std::string(recording.fileName) + " has " + std::to_string(count) + " recipes");
    }
    for (auto const& recipe : recipes) {
        auto const row = std::find_if(recordings::all.begin(), recordings::all.end(),
            [&](Recording const& recording) { return recording.fileName == recipe.fileName; });
        if (row == recordings::all.end())
            fail(recipe.fileName + " is not one of the app's recordings");
        else if (row->loops != recipe.loops)
            fail(recipe.fileName + " loops in one and not the other");
    }
    return recipes;
}

std::vector<RecordingRecipe> const& soundBankRecipes()
{
    static std::vector<RecordingRecipe> const recipes = checkedAgainstTheApp(makeRecipes());
    return recipes;
}

namespace {

// What comes out of the decoder must stay under -1 dBTP; the encoder moves peaks a little, so
// the ceiling is checked on the decoded file and lowered if it was not enough.
constexpr double kTruePeakLimit = -1.2;

// Writes a file and decodes it again, as the app will: what is checked is what plays.
using Written = platform::Result<DecodedRecording>;

Written writeAndReadBack(std::filesystem::path const& path, StereoBuffer const& sound,
    std::optional<LoopLayout> const& layout, std::size_t blockOffset = 0, std::optional<double> gainDb = std::nullopt)
{
    NIMBREL_TRY_STATUS(writeM4a(path, sound, layout, kBitRate, blockOffset, gainDb));
    auto decoded = readRecording(path);
    if (!decoded)
        return platform::Failure { "cannot read back what was written: " + decoded.error() };
    return decoded;
}

// A loop has no special point: any frame may be where the file wraps. Encoding can still leave a
// rougher spot at the wrap than elsewhere (AAC's noise varies from block to block), so the
// encoded file is decoded and its seam scored against random points of the same file, as the
// tests do; if the seam stands out, the loop is rotated (the wrap moves elsewhere) and encoded
// again, keeping the best.
Written writeLoop(std::filesystem::path const& path, StereoBuffer const& loop)
{
    // The bank's check asks for a seam below the 95th percentile; 0.9 leaves a margin.
    constexpr double kGoodRank = 0.9;
    constexpr int kAttempts = 4;
    LoopLayout const layout { .start = 4096, .length = loop.frames(), .crossfade = 2048 };
    auto rotatedBy = [&](std::size_t rotation) {
        StereoBuffer rotated(loop.frames());
        for (std::size_t i = 0; i < loop.frames(); ++i) {
            rotated.left[i] = loop.left[(i + rotation) % loop.frames()];
            rotated.right[i] = loop.right[(i + rotation) % loop.frames()];
        }
        return layOutLoop(rotated, layout, kSeamBlockOffset);
    };
    double bestRank = 2.0;
    std::size_t bestRotation = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::size_t const rotation
            = attempt == 0 ? 0 : (loop.frames() / 7 * static_cast<std::size_t>(attempt)) / 1024 * 1024;
        auto written = writeAndReadBack(path, rotatedBy(rotation), layout, kSeamBlockOffset);
        if (!written)
            return written;
        auto const& recording = *written;
        if (!recording.loop || recording.frames.frames() != loop.frames() + 2 * layout.start)
            return platform::Failure { "the written file does not hold the loop layout" };
        // Too loud after encoding: the caller masters again, no point in rotating this one.
        if (truePeakDb(recording.frames) > kTruePeakLimit)
            return written;
        std::size_t const n = loop.frames();
        double const rank = rankSeam(playLoop(recording, 3), n, { n, 2 * n }).rank;
        if (rank < kGoodRank)
            return written;
        if (rank < bestRank) {
            bestRank = rank;
            bestRotation = rotation;
        }
        if (attempt + 1 == kAttempts && bestRotation != rotation)
            return writeAndReadBack(path, rotatedBy(bestRotation), layout, kSeamBlockOffset);
        if (attempt + 1 == kAttempts)
            return written;
    }
    return platform::Failure { "no attempt made" };
}

}

namespace {

SynthRandom randomFor(RecordingRecipe const& recipe, std::uint64_t seed)
{
    return SynthRandom(seed * 0x100000001b3ULL + recipe.seedSalt);
}

// Returns the playback gain tag in dB (0 for loops).
double master(RecordingRecipe const& recipe, StereoBuffer& sound, double ceiling)
{
    if (!recipe.loops)
        return masterOneShot(sound, recipe.targetLufs, ceiling);
    masterLoop(sound, recipe.targetLufs, ceiling);
    return 0.0;
}

}

RenderedRecording renderRecording(RecordingRecipe const& recipe, std::uint64_t seed)
{
    SynthRandom random = randomFor(recipe, seed);
    RenderedRecording rendered { recipe.synthesise(random), 0.0 };
    rendered.gainDb = master(recipe, rendered.sound, recipe.loops ? kLoopCeiling : kClapCeiling);
    return rendered;
}

platform::Status generateRecording(
    RecordingRecipe const& recipe, std::filesystem::path const& directory, std::uint64_t seed)
{
    SynthRandom random = randomFor(recipe, seed);
    StereoBuffer const raw = recipe.synthesise(random);
    auto const path = directory / recipe.fileName;
    double ceiling = recipe.loops ? kLoopCeiling : kClapCeiling;
    for (int attempt = 0;; ++attempt) {
        StereoBuffer sound = raw;
        double const gainDb = master(recipe, sound, ceiling);
        auto const decoded
            = recipe.loops ? writeLoop(path, sound) : writeAndReadBack(path, sound, std::nullopt, 0, gainDb);
        if (!decoded)
            return platform::Failure { decoded.error() };
        double const peak = truePeakDb(decoded->frames);
        if (peak <= kTruePeakLimit || attempt == 2)
            return platform::Done {};
        ceiling *= std::pow(10.0, (kTruePeakLimit - peak - 0.1) / 20.0);
    }
}

}
