/*
 * Serves a recording as a chain of passes over its loop region. A caller reads until
 * remainingInPass reaches 0, then calls beginNextPass, which may first save the tail that read
 * blends over the new pass's opening frames. m_failed is not cleared here once set, and read then
 * returns 0.
 */
#include "platform/audio/LoopingStream.h"

#include <algorithm>

#include "platform/audio/LoopCrossfade.h"

namespace nimbrel::platform {

LoopingStream::LoopingStream(std::unique_ptr<Decoder> decoder)
    : m_decoder(std::move(decoder))
{
    m_passLength = m_decoder->loopPoints().length;
    if (m_decoder->position() != m_decoder->loopPoints().start)
        rewind();
}

void LoopingStream::rewind()
{
    if (!m_decoder->seek(m_decoder->loopPoints().start))
        m_failed = true;
    m_passPosition = 0;
}

std::size_t LoopingStream::read(float* out, std::size_t frames)
{
    if (m_failed)
        return 0;
    std::size_t const wanted
        = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), remainingInPass()));
    if (wanted == 0)
        return 0;
    std::size_t const got = m_decoder->read(out, wanted);
    // Nothing at the very start of a pass counts as failure, since otherwise a caller could begin
    // empty passes for ever.
    if (got == 0) {
        // The recording ended before its stated length: this pass ends here.
        if (m_passPosition == 0)
            m_failed = true;
        m_passLength = m_passPosition;
        return 0;
    }
    if (m_blending) {
        std::int64_t const fade = static_cast<std::int64_t>(m_tail.size() / 2);
        // With a fade of 480, a position of 400 and 256 frames read, end is 480: frames 400 to 479
        // are blended and the fade is over.
        std::int64_t const end = std::min<std::int64_t>(fade, m_passPosition + static_cast<std::int64_t>(got));
        for (std::int64_t i = m_passPosition; i < end; ++i) {
            float* frame = out + (i - m_passPosition) * 2;
            for (std::size_t c = 0; c < 2; ++c)
                frame[c] = loopCrossfadeSample(m_tail[static_cast<std::size_t>(i) * 2 + c], frame[c], i, fade);
        }
        if (end >= fade)
            m_blending = false;
    }
    m_passPosition += static_cast<std::int64_t>(got);
    return got;
}

void LoopingStream::beginNextPass(bool loopGoesOn)
{
    std::int64_t const fade = m_decoder->loopPoints().crossfade;
    m_blending = false;
    // The tail must be read before rewind moves the decoder away. If it comes up short, the rest
    // stays zero and the head fades in from silence.
    if (loopGoesOn && fade > 0 && !m_failed) {
        // The decoder stands at start + length: the copy of the loop's head that follows it.
        m_tail.assign(static_cast<std::size_t>(fade) * 2, 0.0f);
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(fade)) {
            std::size_t got = m_decoder->read(m_tail.data() + done * 2, static_cast<std::size_t>(fade) - done);
            if (got == 0)
                break;
            done += got;
        }
        m_blending = true;
    }
    m_passLength = m_decoder->loopPoints().length;
    rewind();
}

void LoopingStream::startWithin(std::int64_t frames)
{
    frames = std::clamp<std::int64_t>(frames, 0, m_decoder->loopPoints().length - 1);
    m_blending = false;
    m_passLength = m_decoder->loopPoints().length;
    if (!m_decoder->seekNear(m_decoder->loopPoints().start + frames))
        m_failed = true;
    // Counts from the loop's start, so this first pass is shorter by the skipped frames.
    m_passPosition = frames;
}

}
