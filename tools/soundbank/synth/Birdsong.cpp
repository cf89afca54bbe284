/*
 * Builds a loop of birdsong by placing sine syllables on a circular buffer. Each entry of the song
 * book becomes one bird with a fixed distance, place and pitch, which sings phrases until its
 * clock passes the loop's end; syllables running over that end continue at the start. One circular
 * convolution at the very end adds the outdoor tail to all birds together. Every random choice
 * comes from the one generator passed in, so adding or reordering a draw changes everything drawn
 * after it.
 */
#include "tools/soundbank/synth/Birdsong.h"

#include "tools/soundbank/dsp/PeriodicCurve.h"
#include "tools/soundbank/dsp/PeriodicNoise.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace nimbrel::soundbank {

namespace {

constexpr double kPi = std::numbers::pi;

// A syllable: pitch breakpoints (fraction of the syllable, Hz) and an optional warble.
struct Syllable {
    double seconds;
    // Needs at least one breakpoint, in rising order of fraction: contourAt takes the first
    // segment whose end reaches the asked position and falls back on the last entry.
    std::vector<std::pair<double, double>> contour;
    double warbleRate { 0.0 }; // Hz
    double warbleDepth { 0.0 }; // 0..1
};

// minSyllables must not exceed maxSyllables, and syllables must not be empty, since renderBirdsong
// indexes the list without a test.
struct Song {
    std::vector<Syllable> syllables; // a phrase picks from these in order, repeating some
    double gapSeconds; // between syllables
    int minSyllables;
    int maxSyllables;
};

std::vector<Song> songBook()
{
    return {
        // A cardinal's swoops, ending in a chirp up to about 7 kHz.
        { { { 0.13, { { 0.0, 1740 }, { 0.5, 2000 }, { 1.0, 1740 } } }, { 0.13, { { 0.0, 2200 }, { 1.0, 6800 } } } },
            0.07, 3, 7 },
        // Clear descending whistles.
        { { { 0.32, { { 0.0, 3300 }, { 0.2, 3200 }, { 1.0, 2500 } } }, { 0.28, { { 0.0, 2900 }, { 1.0, 2300 } } } },
            0.12, 2, 4 },
        // A warbled trill (Mikelson's warble: the tone's own frequency modulation).
        { { { 0.9, { { 0.0, 4300 }, { 1.0, 4700 } }, 34.0, 0.12 },
              { 0.25, { { 0.0, 5200 }, { 1.0, 3900 } }, 0.0, 0.0 } },
            0.05, 2, 3 },
        // A two-note "fee-bee".
        { { { 0.38, { { 0.0, 3950 }, { 0.9, 3900 }, { 1.0, 3800 } } }, { 0.42, { { 0.0, 3350 }, { 1.0, 3300 } } } },
            0.06, 2, 2 },
        // Quick chips.
        { { { 0.05, { { 0.0, 5800 }, { 1.0, 4200 } } } }, 0.09, 4, 8 },
    };
}

// Straight lines between breakpoints. In the cardinal's swoop, fraction 0.25 lies halfway between
// 1740 and 2000 Hz and gives 1870 Hz. The 1e-9 floor avoids a division by zero when two
// breakpoints share a fraction.
double contourAt(Syllable const& syllable, double fraction)
{
    auto const& c = syllable.contour;
    for (std::size_t i = 1; i < c.size(); ++i)
        if (fraction <= c[i].first) {
            double const t = (fraction - c[i - 1].first) / std::max(1e-9, c[i].first - c[i - 1].first);
            return c[i - 1].second + t * (c[i].second - c[i - 1].second);
        }
    return c.back().second;
}

// Renders one syllable into `out` from `start` (wrapping round the loop).
void singSyllable(StereoBuffer& out, Syllable const& syllable, std::size_t start, double pitch, double gain, double pan,
    double brightness, SynthRandom& random)
{
    auto const length = static_cast<std::size_t>(syllable.seconds * kSampleRate);
    auto const [left, right] = equalPowerPan(pan);
    // Repeated syllables do not all start at the same point of the wave. No click results, because
    // the envelope starts at zero.
    double phase = random.uniform(0.0, 2.0 * kPi);
    double warblePhase = 0.0;
    double smooth = 0.0; // one-pole low-pass: distance takes the edge off
    // Turns a cutoff in hertz into the filter's step per sample. At 48 kHz a cutoff of 16000 Hz
    // gives about 0.88, which hardly smooths, and 4571 Hz, the farthest bird, about 0.45.
    double const alpha = 1.0 - std::exp(-2.0 * kPi * brightness / kSampleRate);
    for (std::size_t i = 0; i < length; ++i) {
        double const fraction = static_cast<double>(i) / static_cast<double>(length);
        double const s = std::sin(warblePhase);
        double const m = syllable.warbleDepth;
        double const frequency = pitch * contourAt(syllable, fraction) * (1.0 + m * s);
        // The phase is accumulated sample by sample because the frequency keeps changing;
        // computing it from time times the current frequency would make it jump.
        phase += 2.0 * kPi * frequency / kSampleRate;
        warblePhase += 2.0 * kPi * syllable.warbleRate / kSampleRate;
        // fraction stays below 1, so the sine is not negative and the fractional power is defined.
        // The exponent quickens the rise: a tenth of the way in the level is 0.44 instead of 0.31.
        double const envelope = std::pow(std::sin(kPi * fraction), 0.7);
        // The warble moves level against pitch: at depth 0.12 the tone is 12 % quieter when it is
        // 12 % higher, and the reverse half a warble later.
        double const value = (1.0 - m * s) * std::sin(phase) * envelope * gain;
        smooth += alpha * (value - smooth);
        std::size_t const at = (start + i) % out.frames();
        out.left[at] += static_cast<float>(smooth * left);
        out.right[at] += static_cast<float>(smooth * right);
    }
}

}

StereoBuffer renderBirdsong(std::size_t frames, SynthRandom& random)
{
    StereoBuffer out(frames);
    auto const songs = songBook();
    double const seconds = static_cast<double>(frames) / kSampleRate;
    for (std::size_t bird = 0; bird < songs.size(); ++bird) {
        Song const& song = songs[bird];
        // One draw sets both loudness and dullness, so they agree: at distance 2 the gain is 0.5
        // and the cutoff 8 kHz.
        double const distance = random.uniform(1.0, 3.5);
        double const gain = 1.0 / distance;
        double const pan = random.uniform(-0.85, 0.85);
        double const brightness = 16000.0 / distance;
        PeriodicCurve const drift(frames, 1, 6, 3, random); // the bird's slowly wandering mood
        double const pitch = random.uniform(0.94, 1.06);
        double t = random.uniform(0.0, 8.0);
        while (t < seconds) {
            double const mood = drift.at(t * kSampleRate);
            // The + 1 brings the upper limit into the range and keeps the argument at 1 when both
            // limits are equal, as in the two-note song.
            auto const count = song.minSyllables
                + static_cast<int>(random.below(static_cast<std::uint64_t>(song.maxSyllables - song.minSyllables + 1)));
            for (int n = 0; n < count; ++n) {
                // The first entry is repeated and the last closes the phrase: a count of 5 for the
                // cardinal gives four swoops and one chirp. An entry between the two would not be
                // sung.
                Syllable const& syllable = song.syllables[std::min<std::size_t>(
                    song.syllables.size() - 1, n + 1 == count ? song.syllables.size() - 1 : 0)];
                double const variation = pitch * (1.0 + 0.03 * mood) * random.uniform(0.985, 1.015);
                singSyllable(out, syllable, static_cast<std::size_t>(t * kSampleRate), variation,
                    gain * random.uniform(0.7, 1.0), pan, brightness, random);
                t += syllable.seconds + song.gapSeconds * (1.0 - 0.2 * mood);
            }
            // At mood 0 an exponential draw of 0.5 gives 1 + 9 * 0.2 = 2.8 s; draws of 2.5 or more
            // are capped at 10 s.
            t += 1.0 + 9.0 * std::min(1.0, random.exponential() / 2.5) * (1.0 - 0.3 * mood); // gaps of 1-10 s
        }
    }
    // Outdoors: no early reflections, a short diffuse tail, darker as it decays.
    std::size_t const tail = static_cast<std::size_t>(1.6 * kSampleRate);
    StereoBuffer response(tail);
    // The unit impulse at index 0 passes the dry birds through unchanged; the tail is added to
    // them.
    response.left[0] = response.right[0] = 1.0f;
    double colour = 0.0, colourRight = 0.0;
    for (std::size_t i = 1; i < tail; ++i) {
        double const t = static_cast<double>(i) / kSampleRate;
        // The level climbs over the first 10 ms and then falls with a time constant of 0.28 s, so
        // at the cut after 1.6 s it is about 50 dB down and ends without an audible step.
        double const level = 0.035 * std::exp(-t / 0.28) * std::min(1.0, t / 0.01);
        // The cutoff slides from about 10.5 kHz at the start through 4.8 kHz at 0.4 s towards 1.5
        // kHz.
        double const alpha = 1.0 - std::exp(-2.0 * kPi * (9000.0 * std::exp(-t / 0.4) + 1500.0) / kSampleRate);
        colour += alpha * (random.normal() - colour);
        // Separate noise for each ear keeps the tail wide instead of placing it in the middle.
        colourRight += alpha * (random.normal() - colourRight);
        response.left[i] = static_cast<float>(level * colour);
        response.right[i] = static_cast<float>(level * colourRight);
    }
    convolveCircular(out, response);
    return out;
}

}
