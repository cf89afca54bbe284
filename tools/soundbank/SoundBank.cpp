#include "tools/soundbank/SoundBank.h"

#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/SeamScore.h"
#include "tools/soundbank/dsp/Limiter.h"
#include "tools/soundbank/io/M4aReader.h"
#include "tools/soundbank/io/M4aWriter.h"
#include "tools/soundbank/synth/Mastering.h"
#include "tools/soundbank/synth/Birdsong.h"
#include "tools/soundbank/synth/Brook.h"
#include "tools/soundbank/synth/PadSynth.h"
#include "tools/soundbank/synth/RainBed.h"
#include "tools/soundbank/synth/Thunder.h"
#include "tools/soundbank/synth/Wind.h"

#include <cmath>
#include <variant>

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
        [recipe](SynthRandom& random) {
            StereoBuffer sound = renderThunder(recipe, random);
            // Thunder recordings are ridden hard: a slow compressor tames the first crack
            // against the roll (a clap must be loud without a jolt).
            double loudest = 0.0;
            std::size_t const window = 2400;
            for (std::size_t start = 0; start + window <= sound.frames(); start += window / 2) {
                double sum = 0.0;
                for (std::size_t i = start; i < start + window; ++i)
                    sum += 0.5 * (sound.left[i] * sound.left[i] + sound.right[i] * sound.right[i]);
                loudest = std::max(loudest, std::sqrt(sum / window));
            }
            compress(
                sound, { .threshold = loudest * 0.25, .ratio = 4.0, .windowSeconds = 0.03, .smoothingSeconds = 0.04 });
            return sound;
        },
        0.5 };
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

    // Claps: near single cracks and distant rolling peals (thunder.m4a is the one loaded at
    // launch; it is a clap like the others).
    auto thunder = [](double distance, double cloudBase, double cloudRun, int strokes, int branches, double seconds,
                       double deepRoll, double echo) {
        return ThunderRecipe { .distanceKm = distance,
            .cloudBaseKm = cloudBase,
            .cloudRunKm = cloudRun,
            .strokes = strokes,
            .branches = branches,
            .seconds = seconds,
            .deepRollDb = deepRoll,
            .echoDb = echo };
    };
    recipes.push_back(clap("thunder.m4a", 13, thunder(4.5, 3.5, 2.5, 2, 3, 10.0, -9.0, -8.0)));
    recipes.push_back(clap("thunder1.m4a", 14, thunder(1.2, 2.5, 0.8, 1, 4, 8.0, -11.0, -9.0)));
    recipes.push_back(clap("thunder2.m4a", 15, thunder(7.5, 4.0, 2.5, 2, 2, 9.5, -8.0, -7.0)));
    recipes.push_back(clap("thunder3.m4a", 16, thunder(3.0, 3.0, 2.0, 3, 3, 9.5, -9.0, -8.0)));
    recipes.push_back(clap("thunder4.m4a", 17, thunder(1.8, 3.0, 1.2, 2, 4, 8.5, -10.0, -8.0)));
    return recipes;
}

}

std::vector<RecordingRecipe> const& soundBankRecipes()
{
    static std::vector<RecordingRecipe> const recipes = makeRecipes();
    return recipes;
}

namespace {

// Writes a file and decodes it again, as the app will: what is checked is what plays.
using Written = std::variant<DecodedRecording, std::string>;

Written writeAndReadBack(std::filesystem::path const& path, StereoBuffer const& sound,
    std::optional<LoopLayout> const& layout, std::size_t blockOffset = 0)
{
    if (auto error = writeM4a(path, sound, layout, kBitRate, blockOffset))
        return *error;
    auto decoded = readRecording(path);
    if (auto const* problem = std::get_if<std::string>(&decoded))
        return "cannot read back what was written: " + *problem;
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
        if (std::holds_alternative<std::string>(written))
            return written;
        auto const& recording = std::get<DecodedRecording>(written);
        if (!recording.loop || recording.frames.frames() != loop.frames() + 2 * layout.start)
            return std::string("the written file does not hold the loop layout");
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
    return std::string("no attempt made");
}

}

namespace {

SynthRandom randomFor(RecordingRecipe const& recipe, std::uint64_t seed)
{
    return SynthRandom(seed * 0x100000001b3ULL + recipe.seedSalt);
}

void master(RecordingRecipe const& recipe, StereoBuffer& sound, double ceiling)
{
    if (recipe.loops)
        masterLoop(sound, recipe.targetLufs, ceiling);
    else
        masterOneShot(sound, recipe.targetLufs, ceiling);
}

}

StereoBuffer renderRecording(RecordingRecipe const& recipe, std::uint64_t seed)
{
    SynthRandom random = randomFor(recipe, seed);
    StereoBuffer sound = recipe.synthesise(random);
    master(recipe, sound, recipe.loops ? kLoopCeiling : kClapCeiling);
    return sound;
}

std::optional<std::string> generateRecording(
    RecordingRecipe const& recipe, std::filesystem::path const& directory, std::uint64_t seed)
{
    // What comes out of the decoder must stay under -1 dBTP; the encoder moves peaks a little,
    // so the ceiling is checked on the decoded file and lowered if it was not enough.
    constexpr double kTruePeakLimit = -1.2;
    SynthRandom random = randomFor(recipe, seed);
    StereoBuffer const raw = recipe.synthesise(random);
    auto const path = directory / recipe.fileName;
    double ceiling = recipe.loops ? kLoopCeiling : kClapCeiling;
    for (int attempt = 0;; ++attempt) {
        StereoBuffer sound = raw;
        master(recipe, sound, ceiling);
        auto const decoded = recipe.loops ? writeLoop(path, sound) : writeAndReadBack(path, sound, std::nullopt);
        if (auto const* problem = std::get_if<std::string>(&decoded))
            return *problem;
        double const peak = truePeakDb(std::get<DecodedRecording>(decoded).frames);
        if (peak <= kTruePeakLimit || attempt == 2)
            return std::nullopt;
        ceiling *= std::pow(10.0, (kTruePeakLimit - peak - 0.1) / 20.0);
    }
}

}
