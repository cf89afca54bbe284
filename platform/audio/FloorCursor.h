#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/LoopingStream.h"

namespace nimbrel::platform {

// One read head of a texture voice's floor (decode worker only): reads the recording's loop
// forward without end (its wraps cross-faded as the loop tags say) and plays it at any rate
// near 1 by Catmull-Rom interpolation, so a stretch played twice at two rates never lines up
// frame for frame. At rate 1 from a whole position it gives the decoded frames exactly.
// Its buffer is allocated when it is made; producing frames allocates nothing.
class FloorCursor {
public:
    // Starts `offset` frames into the loop.
    FloorCursor(std::unique_ptr<Decoder> decoder, std::int64_t offset);

    // Writes `frames` stereo frames to `out`, stepping `rate` source frames per frame.
    void produce(float* out, std::size_t frames, double rate);

    bool failed() const { return m_failed; }
    std::int64_t skippedPackets() const { return m_stream.skippedPackets(); }

private:
    // Refills the buffer so that the frames from one before the read position onwards are in it.
    void refill();
    std::size_t readLoop(float* out, std::size_t frames);

    LoopingStream m_stream;
    std::vector<float> m_input; // stereo frames
    std::size_t m_valid { 0 }; // frames in m_input
    double m_position { 1.0 }; // read position in m_input (one frame of history before it)
    bool m_failed { false };
};

}
