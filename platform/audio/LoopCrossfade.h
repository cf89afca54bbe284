#pragma once

#include <cstdint>

namespace nimbrel::platform {

// The blend at a loop's wrap: over the first `length` frames of every pass after the first, the
// copy of the loop's head stored after the loop fades linearly into the loop's own head, each
// frame weighted at its middle, so neither end of the fade is a copy of one side alone.
// One sample of frame `frame` of the fade.
inline float loopCrossfadeSample(float copyAfterLoop, float loopHead, std::int64_t frame, std::int64_t length)
{
    double const weight = (static_cast<double>(frame) + 0.5) / static_cast<double>(length);
    return static_cast<float>((1 - weight) * copyAfterLoop + weight * loopHead);
}

}
