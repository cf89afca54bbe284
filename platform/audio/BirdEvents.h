#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/audio/TextureRandom.h"
#include "platform/audio/TextureRecipe.h"

namespace nimbrel::platform {

// Birdsong drawn live (decode worker only): a few birds, each with a song of its own (swoops
// ending in a chirp, descending whistles, a warbled trill, a two-note call, quick chips), sing
// phrases of a random number of syllables, each syllable a frequency-modulated sine (Hunter
// Adams; Mikelson's warble) a little different in pitch, length and strength every time. The
// gaps between a bird's phrases are drawn afresh (seconds to tens of seconds), and all birds
// follow one slow activity curve, so some minutes are busy and some nearly silent, as a dawn
// chorus is. Counted in frames from the voice's start; allocates nothing.
class BirdEvents {
public:
    BirdEvents(BirdRecipe const& recipe, std::uint64_t seed);

    // Adds the next `frames` frames of song to `out` (interleaved stereo).
    void addTo(float* out, std::size_t frames);

    static constexpr std::size_t mostBirds = 8;

private:
    struct Bird {
        // Each bird draws from its own generator, so what one sings never depends on how the
        // frames of another were cut into blocks.
        TextureRandom random { 0 };
        std::size_t song { 0 };
        double pitch { 1.0 };
        double gain { 0.0 };
        float left { 0.0f };
        float right { 0.0f };
        double smoothing { 1.0 }; // one-pole low-pass: distance takes the edge off
        // The phrase being sung.
        int syllablesLeft { 0 }; // 0: silent, waiting for the next phrase
        std::int64_t untilNext { 0 }; // frames until the next syllable (or phrase) begins
        std::int64_t syllableFrames { 0 };
        std::int64_t syllableAt { -1 }; // frame within the syllable; -1: between syllables
        std::size_t syllable { 0 };
        double phrasePitch { 1.0 };
        double tempo { 1.0 }; // the phrase's pace: its syllables and gaps stretched by this
        double syllablePitch { 1.0 };
        double syllableGain { 0.0 };
        double phase { 0.0 };
        double warblePhase { 0.0 };
        double smooth { 0.0 };
    };

    double activityAt(std::int64_t frame) const;
    double moodAtKnot(std::int64_t knot) const;
    void beginPhrase(Bird& bird);
    void beginSyllable(Bird& bird);
    void sing(Bird& bird, float* out, std::size_t frames);

    BirdRecipe m_recipe;
    std::uint64_t m_seed;
    std::array<Bird, mostBirds> m_birds {};
    std::size_t m_birdCount { 0 };
    std::int64_t m_frame { 0 };
};

}
