#pragma once

#include <cstdint>

#include "platform/audio/VolumeRamp.h"
#include "platform/runloop/Clock.h"

namespace nimbrel::platform {

struct Voice;

// One instruction from the main thread to the mixer, stamped with the run loop's clock time at
// which it was given; the mixer applies it at the frame that time maps to.
struct MixerCommand {
    enum class Type : std::uint8_t {
        Add, // start mixing the voice (stopped)
        Remove, // stop mixing it and hand it back to the main thread
        Play, // runsEnded: how many runs of the player the main thread has seen end
        Stop,
        Volume, // ramp (a constant ramp for a plain setting)
        Pan,
        Master, // ramp of the gain on the whole mix (no voice)
    };
    Type type { Type::Add };
    Voice* voice { nullptr };
    Ticks time { 0 };
    VolumeRamp ramp {};
    float pan { 0 };
    std::uint64_t runsEnded { 0 };
};

}
