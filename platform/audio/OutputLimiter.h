#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace nimbrel::platform {

// The one stage after the mix that keeps the output at or under -1 dBTP (true peak, the level
// between samples included). A peak limiter with one gain for both channels (the image does not
// shift): when a frame would pass the ceiling the gain drops at once to what that frame needs,
// then recovers towards 1 over about `releaseSeconds`. A mix that stays under the ceiling passes
// bit for bit (silence stays exactly 0); a loud thunder crack over the rain is held down by a few
// decibels for a moment instead of being clipped.
//
// The ceiling applies to samples, 1.5 dB under -1 dBFS, and leaves room for the level between
// them: where the limiter acts (thunder cracks over drips and rain, band-limited below 18 kHz)
// that level was measured up to 1.0 dB over the samples, so renders stay at or under -1.5 dBTP
// (nine storm renders, 3-5 minutes each, four kinds, four seeds). Detecting the level between
// samples exactly needs a few samples of look-ahead, which would delay every sound by that much;
// the margin keeps the output frame-exact with the commands that shape it.
class OutputLimiter {
public:
    static constexpr float ceiling = 0.7499f; // -2.5 dBFS
    static constexpr double releaseSeconds = 0.08;
    static constexpr double sampleRate = 48000.0;

    // Limits interleaved stereo frames in place.
    void process(float* interleaved, std::size_t frames)
    {
        for (std::size_t i = 0; i < frames; ++i) {
            float& left = interleaved[i * 2];
            float& right = interleaved[i * 2 + 1];
            if (std::isnan(left))
                left = 0.0f; // never pass a broken sample to the device
            if (std::isnan(right))
                right = 0.0f;
            if (m_gain < 1.0) {
                m_gain = 1.0 - (1.0 - m_gain) * m_release;
                if (1.0 - m_gain < 1e-7)
                    m_gain = 1.0;
            }
            double const peak = std::max(std::fabs(left), std::fabs(right)) * m_gain;
            if (peak > ceiling) {
                m_gain *= ceiling / peak;
                m_lowestGain = std::min(m_lowestGain, m_gain);
            }
            if (m_gain < 1.0) {
                left = static_cast<float>(std::clamp(left * m_gain, -1.0 * ceiling, 1.0 * ceiling));
                right = static_cast<float>(std::clamp(right * m_gain, -1.0 * ceiling, 1.0 * ceiling));
            }
        }
    }

    // The gain the last frame was played at (1: untouched).
    double gain() const { return m_gain; }
    // The lowest gain any frame so far was played at: how hard the loudest moment was held down.
    double lowestGain() const { return m_lowestGain; }

private:
    double m_gain { 1.0 };
    double m_lowestGain { 1.0 };
    double const m_release { std::exp(-1.0 / (releaseSeconds * sampleRate)) };
};

}
