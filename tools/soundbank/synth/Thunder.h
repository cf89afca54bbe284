#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"

namespace nimbrel::soundbank {

// One thunder clap, modelled physically: a tortuous lightning channel (5-70 m segments turning
// about 16 degrees, from the ground strike up to the cloud and on through the cloud, with a few
// branches) is a line of point sources, each sending out an N-wave that reaches the listener
// after distance / 343 s with 1/r spreading and more high-frequency loss the farther it travels.
// Parts of the channel square to the line of sight arrive together and crack; parts running away
// from the listener smear into the roll. Repeated return strokes, a deep roll underneath and the
// echo of the land around lengthen the peal (Few; Ribner & Roy; the layered model of Fineberg et al.).
//
// Air and ground take the highs first: the whole clap passes a low-pass that slides down from
// `brightHz` towards `dullHz` with the time constant `dullingSeconds`, so a crack's sizzle is gone
// long before its roll.
struct ThunderRecipe {
    double distanceKm { 2.0 }; // horizontal distance to the strike point
    double cloudBaseKm { 3.0 }; // where the channel turns into the cloud
    double cloudRunKm { 2.0 }; // length of the channel inside the cloud
    double cloudAway { 0.0 }; // 0: the cloud channel runs any way; 1: straight away (a long roll)
    int strokes { 1 }; // return strokes through the same channel
    double strokeGapLow { 0.3 }; // seconds between strokes, drawn in [low, high]
    double strokeGapHigh { 0.8 };
    int branches { 3 };
    double groundCrack { 2.0 }; // extra strength of the channel's lowest part (0: none)
    double seconds { 12.0 }; // length of the recording
    double deepRollDb { -6.0 }; // level of the low roll relative to the channel's sound
    double echoDb { -8.0 }; // level of the land's echo
    double brightHz { 8000.0 };
    double dullHz { 400.0 };
    double dullingSeconds { 2.0 };
};

StereoBuffer renderThunder(ThunderRecipe const& recipe, SynthRandom& random);

}
