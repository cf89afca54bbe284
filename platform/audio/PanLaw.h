#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nimbrel::platform {

// Gains for the left and right channels of a stereo recording at a pan from -1 (left) to 1
// (right), constant-power: with the angle a = (pan + 1) * pi/4 the gains are sqrt(2) * cos a and
// sqrt(2) * sin a, so left^2 + right^2 = 2 at every pan. The centre plays the recording as it is
// (both gains 1); full left gives the left channel +3 dB and silences the right.
struct PanGains {
    float left { 1.0f };
    float right { 1.0f };
};

inline PanGains panGains(float pan)
{
    pan = std::clamp(pan, -1.0f, 1.0f);
    if (pan == 0.0f)
        return {};
    double const angle = (pan + 1.0) * std::numbers::pi / 4.0;
    return { static_cast<float>(std::numbers::sqrt2 * std::cos(angle)),
        static_cast<float>(std::numbers::sqrt2 * std::sin(angle)) };
}

}
