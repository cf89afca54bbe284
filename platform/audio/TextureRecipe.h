#pragma once

namespace nimbrel::platform {

// How a texture voice plays a looping recording without its fixed cycle (see TextureStream).
// A recording the table gives no recipe plays its loop as recorded.

// The floor: the recording itself, played as segments of random length from where two read
// heads stand, joined by equal-power cross-fades, each segment at a slightly different rate.
// Short segments and a rate spread break the fine pattern of drops apart; a tonal floor (a pad)
// takes longer segments, longer fades and no rate change, so its chords never go out of tune.
struct FloorRecipe {
    double segmentShortest { 0.5 }; // seconds
    double segmentLongest { 1.6 };
    double crossfadeShortest { 0.12 };
    double crossfadeLongest { 0.3 };
    double rateSpread { 0.04 }; // each segment plays at 1 +- up to this
    bool silent { false }; // the recording is not heard at all: the voice is its events alone
};

// Near drops drawn live over the floor: a Poisson process of `perSecond`, each drop's diameter
// after Marshall-Palmer for `rainRate` (mm/h), its distance 1-10 m (gain 1/r), its pan within
// +-`width`, its sound by where it lands: a bubble on water (Minnaert pitch, van den Doel's
// rising chirp), a struck roof panel, a leaf's resonance, a tick on the ground.
struct DropRecipe {
    double perSecond { 0.0 }; // 0: no drops
    double rainRate { 1.0 };
    double waterShare { 0.0 };
    double roofShare { 0.0 };
    double leafShare { 0.0 }; // the rest land on the ground
    double levelDb { -12.0 }; // peak of a drop at 1 m, dBFS
    double width { 0.8 };
};

// Bird phrases drawn live: `birds` birds, each with its own song, pitch, distance and place,
// singing phrases of a few syllables with gaps of seconds; how many sing at a time follows a
// slow random activity curve (minutes), so some minutes are busy and some nearly silent.
struct BirdRecipe {
    int birds { 0 }; // 0: no birds
    double phrasesPerMinute { 6.0 }; // per bird, at average activity
    double levelDb { -14.0 }; // peak of a phrase at the nearest distance, dBFS
    double width { 0.85 };
};

struct TextureRecipe {
    FloorRecipe floor;
    DropRecipe drops;
    BirdRecipe birds;
};

}
