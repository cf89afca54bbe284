#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/Decoder.h"
#include "platform/audio/RecordingStream.h"

namespace nimbrel::platform {

// The sound a player plays, as passes of its recording one after another (decode worker only).
//
// A pass is the loop region of the recording, [start, start + length) of the decoded stream (the
// whole recording for a file without loop tags). At the end of a pass the caller says whether the
// loop goes on or playback ended:
// - going on, the next pass begins with the crossfade of the loop tags: its first F frames are
//   (1 - w) * x[start + length + i] + w * x[start + i] with w = (i + 0.5) / F, the tail that was
//   encoded after the loop fading into the loop's head, so the wrap has neither gap nor click;
// - ended, the next pass starts afresh at `start`, unblended, as the very first pass does.
class LoopingStream final : public RecordingStream {
public:
    explicit LoopingStream(std::unique_ptr<Decoder> decoder);

    LoopPoints const& loopPoints() const { return m_decoder->loopPoints(); }
    std::int64_t passLength() const { return m_decoder->loopPoints().length; }
    std::int64_t remainingInPass() const override { return m_passLength - m_passPosition; }

    // Reads up to `frames` frames of the present pass, never across its end. Returns 0 when the
    // pass is over (see beginNextPass) or the recording can no longer be read (failed()).
    std::size_t read(float* interleaved, std::size_t frames) override;
    void beginNextPass(bool loopGoesOn) override;
    // Starts the present pass `frames` frames in, without decoding what precedes them (see
    // Decoder::seekNear): for a texture's read heads, which start anywhere in the loop.
    void startWithin(std::int64_t frames);
    bool failed() const override { return m_failed; }
    // Undecodable packets the decoder skipped so far (their stretch is silent).
    std::int64_t skippedPackets() const override { return m_decoder->skippedPackets(); }

private:
    void rewind();

    std::unique_ptr<Decoder> m_decoder;
    std::int64_t m_passLength { 0 };
    std::int64_t m_passPosition { 0 };
    std::vector<float> m_tail; // x[start + length + i], i < F, for the crossfade of this pass
    bool m_blending { false };
    bool m_failed { false };
};

}
