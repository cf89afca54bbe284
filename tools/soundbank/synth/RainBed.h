#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"
#include "tools/soundbank/synth/DropVoices.h"

#include <vector>

namespace nimbrel::soundbank {

struct SurfaceShare {
    Surface surface;
    double share;
};

// A layer of the countless drops farther away that make a bed's floor: drops as a Poisson
// process of `dropsPerSecond`, each an impulse whose strength falls as 1/r over an area 2-20 m
// round the listener (a few near ones loud, most faint: the floor crackles instead of hissing),
// heard with the time difference of two ears 17 cm apart (a diffuse field), shaped by what they
// land on: band-limited to [lowHz, highHz], and ringing at `ringHz` with
// quality `ringQ` when that is set (leaves, roof panels, the bubbles of small drops on water).
struct FloorLayer {
    double dropsPerSecond;
    double lowHz;
    double highHz;
    double ringHz { 0.0 };
    double ringQ { 4.0 };
    double levelDb { 0.0 }; // power relative to the near drops
};

// What one rain bed is made of. Near drops are rendered one by one (Marshall-Palmer sizes,
// Atlas fall speeds, a voice per surface, equal-power pan, 1/r gain over 1-10 m); the floor is many farther drops
// (FloorLayer); big drips from eaves or canopy are capped so that none stands more than a few decibels out of the bed.
// By Campbell's theorem dense drops have the spectrum of the average drop; sparse ones keep their ticks, so the bed
// stays impulsive like rain rather than Gaussian like hiss.
struct RainBedRecipe {
    double rainRate { 1.0 }; // mm/h
    double nearDropsPerSecond { 150 };
    double bubbleShare { 0.3 }; // share of near drops that land on water and ring
    std::vector<SurfaceShare> surfaces; // where the others land
    double dripsPerSecond { 0.0 }; // big 3-5 mm drops from eaves or canopy
    Surface dripSurface { Surface::Water };
    std::vector<FloorLayer> floor;
    double gustDb { 0.5 }; // depth of the slow swells of the whole bed
    double leafLow { 1500.0 }; // leaf resonances, log-uniform between these
    double leafHigh { 6000.0 };
    std::vector<double> roofModes { 380.0, 560.0, 790.0, 1050.0, 1380.0, 1720.0, 2150.0, 2600.0 };
    // Distant rumbles under the rain (LP 200 Hz noise swelling and fading at random times, about
    // every `rumbleEverySeconds`); their loudest swells reach this level relative to the rain.
    double rumbleDb { -200.0 };
    double rumbleEverySeconds { 14.0 };
};

StereoBuffer renderRainBed(RainBedRecipe const& recipe, std::size_t frames, SynthRandom& random);

}
