#pragma once

#include <cstddef>
#include <cstdint>

namespace nimbrel::platform {

// The sound a voice plays, as the decode worker reads it: passes of the recording's length one
// after another (decode worker only). A pass is what a player counts as one play of the
// recording (its duration, its number of loops); what the frames of a pass are is the stream's
// own business: the loop as it was recorded (LoopingStream) or a floor without a fixed cycle with
// events drawn live (TextureStream).
class RecordingStream {
public:
    virtual ~RecordingStream() = default;

    virtual std::int64_t remainingInPass() const = 0;
    // Reads up to `frames` frames of the present pass, never across its end. Returns 0 when the
    // pass is over (see beginNextPass) or the recording can no longer be read (failed()).
    virtual std::size_t read(float* interleaved, std::size_t frames) = 0;
    // Called at the end of a pass: the loop goes on, or playback ended there.
    virtual void beginNextPass(bool loopGoesOn) = 0;
    virtual bool failed() const = 0;
    // Undecodable packets the decoder skipped so far (their stretch is silent).
    virtual std::int64_t skippedPackets() const = 0;
};

}
