#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nimbrel::platform {

// How a player's pan (-1 left ... 1 right) places its recording, as a 2x2 matrix from the
// recording's channels to the output's:
//   out.left  = leftFromLeft * in.left  + leftFromRight * in.right
//   out.right = rightFromLeft * in.left + rightFromRight * in.right
// Pan 0 is the identity for every source: the recording plays as it is.
//
// Mono recordings (decoded to two equal channels) use the constant-power law: with the angle
// a = (pan + 1) * pi/4 the gains are sqrt(2) * cos a and sqrt(2) * sin a, so left^2 + right^2 = 2
// at every pan; full left gives the left channel +3 dB and silences the right.
//
// Stereo recordings use a width-keeping balance: the channel on the side the pan moves towards
// (the near one) plays unchanged; the far channel keeps cos b of its signal and its remaining
// power, sin b, is folded into the near side, with b = |pan| * pi * 0.2 (at full pan the far
// channel keeps 0.81, -1.8 dB, and 0.59 of it joins the near side). Nothing is discarded and the
// power of uncorrelated channels stays as it was. Thunder is strongly correlated between its
// channels, so the fold adds up on the near side: at full pan the bank's claps end 8-9.4 dB
// apart, clearly to one side and still on both.
struct PanGains {
    float leftFromLeft { 1.0f };
    float leftFromRight { 0.0f };
    float rightFromLeft { 0.0f };
    float rightFromRight { 1.0f };

    PanGains scaled(float gain) const
    {
        return { leftFromLeft * gain, leftFromRight * gain, rightFromLeft * gain, rightFromRight * gain };
    }
};

// The largest angle b of the stereo balance, at full pan.
inline constexpr double stereoFoldAtFullPan = std::numbers::pi * 0.2;

inline PanGains panGains(float pan, bool monoSource)
{
    pan = std::clamp(pan, -1.0f, 1.0f);
    if (pan == 0.0f)
        return {};
    if (monoSource) {
        double const angle = (pan + 1.0) * std::numbers::pi / 4.0;
        return { static_cast<float>(std::numbers::sqrt2 * std::cos(angle)), 0.0f, 0.0f,
            static_cast<float>(std::numbers::sqrt2 * std::sin(angle)) };
    }
    double const fold = std::abs(pan) * stereoFoldAtFullPan;
    auto const keep = static_cast<float>(std::cos(fold));
    auto const moved = static_cast<float>(std::sin(fold));
    if (pan > 0.0f)
        return { keep, 0.0f, moved, 1.0f }; // the left channel is the far one
    return { 1.0f, moved, 0.0f, keep };
}

}
