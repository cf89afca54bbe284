#pragma once

#include <cstddef>
#include <cstdint>

namespace nimbrel::platform {

// What a voice reads its sound from (decode worker only): passes of frames one after another,
// 48 kHz interleaved stereo. At the end of a pass the voice says whether the loop goes on or
// playback ended; either way the next pass follows.
class PassStream {
public:
    virtual ~PassStream() = default;
    virtual std::int64_t remainingInPass() const = 0;
    // Reads up to `frames` frames of the present pass, never across its end. Returns 0 when the
    // pass is over or the sound can no longer be read (failed()).
    virtual std::size_t read(float* interleaved, std::size_t frames) = 0;
    virtual void beginNextPass(bool loopGoesOn) = 0;
    virtual bool failed() const = 0;
    // Undecodable packets skipped so far (their stretch is silent).
    virtual std::int64_t skippedPackets() const = 0;
};

}
