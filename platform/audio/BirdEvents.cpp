#include "platform/audio/BirdEvents.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nimbrel::platform {

namespace {

constexpr double sampleRate = 48000.0;
constexpr double pi = std::numbers::pi;

// A syllable: its length, a pitch contour of up to three breakpoints (fraction, Hz) and an
// optional warble (rate Hz, depth 0..1).
struct Syllable {
    double seconds;
    std::array<std::array<double, 2>, 3> contour;
    int points;
    double warbleRate;
    double warbleDepth;
};

// A song: a phrase repeats its first syllable and ends on its last.
struct Song {
    Syllable first;
    Syllable last;
    double gapSeconds;
    int fewest;
    int most;
};

constexpr std::array<Song, 5> songs { {
    // A cardinal's swoops, ending in a chirp up to about 7 kHz.
    { { 0.13, { { { 0.0, 1740 }, { 0.5, 2000 }, { 1.0, 1740 } } }, 3, 0, 0 },
        { 0.13, { { { 0.0, 2200 }, { 1.0, 6800 } } }, 2, 0, 0 }, 0.07, 3, 7 },
    // Clear descending whistles.
    { { 0.32, { { { 0.0, 3300 }, { 0.2, 3200 }, { 1.0, 2500 } } }, 3, 0, 0 },
        { 0.28, { { { 0.0, 2900 }, { 1.0, 2300 } } }, 2, 0, 0 }, 0.12, 2, 4 },
    // A warbled trill.
    { { 0.9, { { { 0.0, 4300 }, { 1.0, 4700 } } }, 2, 34.0, 0.12 },
        { 0.25, { { { 0.0, 5200 }, { 1.0, 3900 } } }, 2, 0, 0 }, 0.05, 2, 3 },
    // A two-note "fee-bee".
    { { 0.38, { { { 0.0, 3950 }, { 0.9, 3900 }, { 1.0, 3800 } } }, 3, 0, 0 },
        { 0.42, { { { 0.0, 3350 }, { 1.0, 3300 } } }, 2, 0, 0 }, 0.06, 2, 2 },
    // Quick chips.
    { { 0.05, { { { 0.0, 5800 }, { 1.0, 4200 } } }, 2, 0, 0 }, { 0.05, { { { 0.0, 5800 }, { 1.0, 4200 } } }, 2, 0, 0 },
        0.09, 4, 8 },
} };

double contourAt(Syllable const& syllable, double fraction)
{
    for (int i = 1; i < syllable.points; ++i) {
        auto const& [x1, y1] = syllable.contour[static_cast<std::size_t>(i)];
        if (fraction <= x1) {
            auto const& [x0, y0] = syllable.contour[static_cast<std::size_t>(i - 1)];
            return y0 + (fraction - x0) / std::max(1e-9, x1 - x0) * (y1 - y0);
        }
    }
    return syllable.contour[static_cast<std::size_t>(syllable.points - 1)][1];
}

Syllable const& syllableOf(Song const& song, std::size_t index)
{
    return index == 0 ? song.first : song.last;
}

std::int64_t frames(double seconds)
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds * sampleRate));
}

// The activity curve: the natural log of the factor on every bird's phrase rate, a random value
// at knots 40 s apart joined smoothly, from a lull at a fifth of the average to a burst at twice
// it. A function of the frame alone, so every bird reads the same curve in any order.
constexpr double moodKnotSeconds = 40.0;
constexpr double moodLowest = -1.6;
constexpr double moodHighest = 0.7;
}

BirdEvents::BirdEvents(BirdRecipe const& recipe, std::uint64_t seed)
    : m_recipe(recipe)
    , m_seed(seed)
    , m_birdCount(static_cast<std::size_t>(std::clamp(recipe.birds, 0, static_cast<int>(mostBirds))))
{
    double const nearest = std::pow(10.0, m_recipe.levelDb / 20.0);
    for (std::size_t i = 0; i < m_birdCount; ++i) {
        Bird& bird = m_birds[i];
        bird.random = TextureRandom(textureSeedFor(seed + i + 1, "bird"));
        bird.song = i % songs.size();
        double const distance = bird.random.uniform(1.0, 3.5);
        bird.gain = nearest / distance;
        double const angle = (bird.random.uniform(-m_recipe.width, m_recipe.width) + 1.0) * pi / 4.0;
        bird.left = static_cast<float>(std::cos(angle));
        bird.right = static_cast<float>(std::sin(angle));
        bird.smoothing = 1.0 - std::exp(-2.0 * pi * (16000.0 / distance) / sampleRate);
        bird.pitch = bird.random.uniform(0.94, 1.06);
        bird.untilNext = frames(bird.random.uniform(0.5, 12.0));
    }
}

double BirdEvents::moodAtKnot(std::int64_t knot) const
{
    TextureRandom random(textureSeedFor(m_seed ^ static_cast<std::uint64_t>(knot), "mood"));
    return random.uniform(moodLowest, moodHighest);
}

double BirdEvents::activityAt(std::int64_t frame) const
{
    double const knots = static_cast<double>(frame) / (moodKnotSeconds * sampleRate);
    auto const knot = static_cast<std::int64_t>(knots);
    double const eased = 0.5 - 0.5 * std::cos(pi * (knots - static_cast<double>(knot)));
    double const from = moodAtKnot(knot);
    return std::exp(from + (moodAtKnot(knot + 1) - from) * eased);
}

void BirdEvents::beginPhrase(Bird& bird)
{
    Song const& song = songs[bird.song];
    bird.syllablesLeft
        = song.fewest + static_cast<int>(bird.random.below(static_cast<std::uint64_t>(song.most - song.fewest + 1)));
    bird.phrasePitch = bird.pitch * bird.random.uniform(0.96, 1.04); // this phrase's key
    bird.tempo = bird.random.uniform(0.8, 1.25); // and its pace
    beginSyllable(bird);
}

void BirdEvents::beginSyllable(Bird& bird)
{
    Song const& song = songs[bird.song];
    bird.syllable = bird.syllablesLeft == 1 ? 1 : 0;
    bird.syllableFrames = frames(syllableOf(song, bird.syllable).seconds * bird.tempo * bird.random.uniform(0.85, 1.2));
    bird.syllablePitch = bird.phrasePitch * bird.random.uniform(0.985, 1.015);
    bird.syllableGain = bird.gain * bird.random.uniform(0.6, 1.0);
    bird.syllableAt = 0;
    bird.phase = bird.random.uniform(0.0, 2.0 * pi);
    bird.warblePhase = 0.0;
}

void BirdEvents::sing(Bird& bird, float* out, std::size_t count)
{
    Song const& song = songs[bird.song];
    for (std::size_t i = 0; i < count; ++i) {
        if (bird.syllableAt < 0) {
            if (--bird.untilNext > 0)
                continue;
            if (bird.syllablesLeft == 0)
                beginPhrase(bird);
            else
                beginSyllable(bird);
        }
        Syllable const& syllable = syllableOf(song, bird.syllable);
        double const fraction = static_cast<double>(bird.syllableAt) / static_cast<double>(bird.syllableFrames);
        double const s = std::sin(bird.warblePhase);
        double const m = syllable.warbleDepth;
        double const frequency = bird.syllablePitch * contourAt(syllable, fraction) * (1.0 + m * s);
        bird.phase += 2.0 * pi * frequency / sampleRate;
        bird.warblePhase += 2.0 * pi * syllable.warbleRate / sampleRate;
        double const envelope = std::pow(std::sin(pi * fraction), 0.7);
        double const value = (1.0 - m * s) * std::sin(bird.phase) * envelope * bird.syllableGain;
        bird.smooth += bird.smoothing * (value - bird.smooth);
        out[i * 2] += static_cast<float>(bird.smooth) * bird.left;
        out[i * 2 + 1] += static_cast<float>(bird.smooth) * bird.right;
        if (++bird.syllableAt < bird.syllableFrames)
            continue;
        // The syllable is over: the next one after the song's gap, or the next phrase after a
        // silence drawn from the present activity.
        bird.syllableAt = -1;
        bird.smooth = 0.0;
        if (--bird.syllablesLeft > 0) {
            bird.untilNext = frames(song.gapSeconds * bird.tempo * bird.random.uniform(0.6, 1.6));
        } else {
            double const meanGap
                = 60.0 / std::max(0.01, m_recipe.phrasesPerMinute) / activityAt(m_frame + static_cast<std::int64_t>(i));
            bird.untilNext = frames(1.5 + meanGap * bird.random.exponential());
        }
    }
}

void BirdEvents::addTo(float* out, std::size_t count)
{
    for (std::size_t i = 0; i < m_birdCount; ++i)
        sing(m_birds[i], out, count);
    m_frame += static_cast<std::int64_t>(count);
}

}
