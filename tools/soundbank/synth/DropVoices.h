#pragma once

#include "tools/soundbank/dsp/SynthRandom.h"

#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// The sound of one raindrop, by what it lands on. Each voice writes a short mono signal into
// `out` (added, starting at index 0); `out` is sized by the caller with voiceLength().
enum class Surface { Water, Ground, Roof, Leaves, Litter };

struct Drop {
    double diameterMm;
    double speed; // m/s at impact
    Surface surface;
    double gain; // 1/r distance gain times the random spread
    double resonance; // leaf or roof mode frequency in Hz where the surface has one (0: none)
    double quality; // that mode's Q
};

// Fall speed for a drop diameter (Atlas et al. 1973), m/s.
double fallSpeed(double diameterMm);
// Marshall-Palmer drop diameter for a rain rate in mm/h, kept to 0.5-5 mm.
double drawDiameter(double rainRate, SynthRandom& random);

// Frames the voice of this drop needs.
std::size_t voiceLength(Drop const& drop);
// Renders the drop into out[0 ..); random supplies its noise.
void renderDrop(Drop const& drop, std::vector<float>& out, SynthRandom& random);

// Building blocks, also used by the brook and the thunder.
// A Ricker wavelet peaking at `frequency`, centred `delay` seconds in.
void addRicker(std::vector<float>& out, double delay, double frequency, double amplitude);
// van den Doel's bubble: A sin(2 pi f0 t (1 + xi d t)) e^(-d t) from `delay` seconds in.
void addBubble(std::vector<float>& out, double delay, double frequency, double damping, double xi, double amplitude);
// A damped sinusoid (a struck mode) with the given Q.
void addMode(std::vector<float>& out, double delay, double frequency, double q, double amplitude);
// A burst of white noise with an exponential decay of `decaySeconds`.
void addNoiseBurst(std::vector<float>& out, double delay, double decaySeconds, double amplitude, SynthRandom& random);

}
