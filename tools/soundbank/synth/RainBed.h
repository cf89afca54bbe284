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

// What one rain bed is made of. Near drops are rendered one by one (Marshall-Palmer sizes,
// Atlas fall speeds, a voice per surface, equal-power pan, 1/r gain over 1-10 m); the countless
// far drops become the sheet, Gaussian noise shaped like the average near drop (by Campbell's
// theorem dense shot noise has the spectrum of its pulse) and band-limited.
struct RainBedRecipe {
    double rainRate { 1.0 }; // mm/h
    double nearDropsPerSecond { 150 };
    double bubbleShare { 0.3 }; // share of near drops that land on water and ring
    std::vector<SurfaceShare> surfaces; // where the others land
    double dripsPerSecond { 0.0 }; // big 3-5 mm drops from eaves or canopy
    Surface dripSurface { Surface::Water };
    double sheetDb { 0.0 }; // sheet power relative to the near drops
    double sheetHighPass { 300.0 };
    double sheetLowPass { 7000.0 };
    double gustDb { 0.5 }; // depth of the slow swells of the whole bed
    double leafLow { 1500.0 }; // leaf resonances, log-uniform between these
    double leafHigh { 6000.0 };
    std::vector<double> roofModes { 380.0, 560.0, 790.0, 1050.0, 1380.0, 1720.0, 2150.0, 2600.0 };
    double rumbleDb { -200.0 }; // a slow low rumble (LP 200 Hz noise under a 0.05-0.2 Hz swell)
};

StereoBuffer renderRainBed(RainBedRecipe const& recipe, std::size_t frames, SynthRandom& random);

}
