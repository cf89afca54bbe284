#include "platform/audio/FloorCursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nimbrel::platform {

namespace {
constexpr std::size_t inputFrames = 4096;
}

FloorCursor::FloorCursor(std::unique_ptr<Decoder> decoder, std::int64_t offset)
    : m_stream(std::move(decoder))
    , m_input(inputFrames * 2, 0.0f)
{
    if (offset > 0)
        m_stream.startWithin(offset);
    m_failed = m_stream.failed();
    // One frame of history before the first: the first frame itself.
    std::size_t const got = readLoop(m_input.data() + 2, inputFrames - 1);
    m_input[0] = m_input[2];
    m_input[1] = m_input[3];
    m_valid = got + 1;
}

std::size_t FloorCursor::readLoop(float* out, std::size_t frames)
{
    std::size_t done = 0;
    while (done < frames && !m_failed) {
        if (m_stream.remainingInPass() == 0)
            m_stream.beginNextPass(true);
        std::size_t const got = m_stream.read(out + done * 2, frames - done);
        if (got == 0 && (m_stream.failed() || m_stream.remainingInPass() > 0)) {
            m_failed = true;
            break;
        }
        done += got;
    }
    // What could not be read is silence, so a damaged floor never reads stale frames.
    std::fill(out + done * 2, out + frames * 2, 0.0f);
    return frames;
}

void FloorCursor::refill()
{
    auto const keepFrom = static_cast<std::size_t>(m_position) - 1;
    std::size_t const kept = m_valid - keepFrom;
    std::memmove(m_input.data(), m_input.data() + keepFrom * 2, kept * 2 * sizeof(float));
    m_position -= static_cast<double>(keepFrom);
    m_valid = kept + readLoop(m_input.data() + kept * 2, inputFrames - kept);
}

void FloorCursor::produce(float* out, std::size_t frames, double rate)
{
    while (frames > 0) {
        // Catmull-Rom needs the frames at -1, 0, +1 and +2 round the position: as many frames as
        // keep them inside the buffer are made in one run, then it is refilled.
        if (static_cast<std::size_t>(m_position) + 2 >= m_valid)
            refill();
        double const room = (static_cast<double>(m_valid) - 3.0 - m_position) / rate;
        std::size_t const run = std::min(frames, static_cast<std::size_t>(std::max(1.0, room)));
        float const* input = m_input.data();
        for (std::size_t i = 0; i < run; ++i) {
            auto const base = static_cast<std::size_t>(m_position);
            auto const t = static_cast<float>(m_position - static_cast<double>(base));
            float const* p = input + (base - 1) * 2;
            for (int c = 0; c < 2; ++c) {
                float const p0 = p[c], p1 = p[2 + c], p2 = p[4 + c], p3 = p[6 + c];
                out[c] = p1
                    + 0.5f * t
                        * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
            }
            out += 2;
            m_position += rate;
        }
        frames -= run;
    }
}

}
