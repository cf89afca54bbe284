#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/OfflineRenderer.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel::test {

// A run loop on the manual clock with an audio system on the manual output: advance() moves the
// clock and mixes the same span, as the offline renderer does.
struct ManualAudio {
    platform::ManualClock clock;
    platform::RunLoop loop { clock };
    platform::AudioSystem system { loop, platform::AudioOutputChoice::manual() };
    platform::OfflineRenderer renderer { system, clock };

    // Interleaved stereo frames of the next `seconds`.
    std::vector<float> advance(double seconds) { return renderer.renderToBuffer(seconds); }
};

inline float left(std::vector<float> const& samples, std::int64_t frame)
{
    return samples[static_cast<std::size_t>(frame) * 2];
}
inline float right(std::vector<float> const& samples, std::int64_t frame)
{
    return samples[static_cast<std::size_t>(frame) * 2 + 1];
}

}
