#pragma once

#include <cmath>

namespace nimbrel::platform {

// The one stage after the mix that keeps the output within [-1, 1]: samples up to the knee pass
// unchanged (so a mix that does not overload is bit-exact, and silence stays exactly 0); above it a
// smooth curve bends them towards full scale without ever reaching it:
//   |y| = knee + (1 - knee) * tanh((|x| - knee) / (1 - knee))   for |x| > knee.
// The curve meets the straight line with the same slope at the knee, so it adds no corner. It has
// no memory, so it cannot pump; heavy overloads are shaped, not hard-clipped.
struct OutputLimiter {
    static constexpr float knee = 0.9f;

    static float apply(float sample)
    {
        float const magnitude = std::fabs(sample);
        if (magnitude <= knee)
            return sample;
        if (std::isnan(magnitude))
            return 0.0f; // never pass a broken sample to the device
        float const shaped = knee + (1.0f - knee) * std::tanh((magnitude - knee) / (1.0f - knee));
        return std::copysign(shaped, sample);
    }
};

}
