#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/runloop/Clock.h"

namespace nimbrel::platform {

// A linear volume ramp as a value: from `start` at `startTime` to `target` over `length` seconds.
// The main thread evaluates it by clock time (what volume() reads); the mixer converts it to
// frames and steps it per sample (RampStepper). Replacing a ramp mid-way starts the new one from
// the present value of the old, so the volume never jumps. A length of 0 is a plain setting.
struct VolumeRamp {
    float start { 1.0f };
    float target { 1.0f };
    Ticks startTime { 0 };
    double length { 0 };

    static VolumeRamp constant(float volume, Ticks time) { return { volume, volume, time, 0 }; }

    float valueAt(Ticks time) const
    {
        if (length <= 0 || time >= startTime + toTicks(length))
            return target;
        if (time <= startTime)
            return start;
        double const progress = static_cast<double>(time - startTime) / static_cast<double>(toTicks(length));
        return static_cast<float>(start + (target - start) * progress);
    }
    bool isRunningAt(Ticks time) const { return length > 0 && time < startTime + toTicks(length); }
};

// The mixer's form of a ramp: the same line in frames. valueAt(frame) equals the VolumeRamp's
// value at that frame's time.
struct RampStepper {
    float start { 1.0f };
    float target { 1.0f };
    std::int64_t startFrame { 0 };
    std::int64_t lengthFrames { 0 };

    static RampStepper constant(float volume) { return { volume, volume, 0, 0 }; }

    bool isConstantFrom(std::int64_t frame) const { return frame >= startFrame + lengthFrames && frame >= startFrame; }
    float valueAt(std::int64_t frame) const
    {
        if (frame >= startFrame + lengthFrames)
            return target;
        if (frame <= startFrame)
            return start;
        double const progress = static_cast<double>(frame - startFrame) / static_cast<double>(lengthFrames);
        return static_cast<float>(start + (target - start) * progress);
    }
};

}
