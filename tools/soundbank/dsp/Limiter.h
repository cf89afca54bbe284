#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

namespace nimbrel::soundbank {

// A look-ahead peak limiter: the gain is lowered smoothly over `lookAheadSeconds` before a peak
// so that no sample exceeds `ceiling`, and recovers exponentially with `releaseSeconds`. The same
// gain is applied to both channels (the image does not shift). With `periodic`, the buffer is a
// loop: the look-ahead and the release wrap round, so the limited loop stays seamless.
struct LimiterSettings {
    double ceiling { 0.8 };
    double lookAheadSeconds { 0.0015 };
    double releaseSeconds { 0.05 };
    bool periodic { true };
};
void limitPeaks(StereoBuffer& buffer, LimiterSettings const& settings);

}
