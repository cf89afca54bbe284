#pragma once

#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

constexpr double kSampleRate = 48000.0;

// Two channels of float samples at 48 kHz. For a loop, index n stands for n mod frames().
struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;

    StereoBuffer() = default;
    explicit StereoBuffer(std::size_t frames)
        : left(frames, 0.0f)
        , right(frames, 0.0f)
    {
    }

    // From frames laid left, right, left, right...
    static StereoBuffer fromInterleaved(std::vector<float> const& interleaved)
    {
        StereoBuffer buffer(interleaved.size() / 2);
        for (std::size_t i = 0; i < buffer.frames(); ++i) {
            buffer.left[i] = interleaved[i * 2];
            buffer.right[i] = interleaved[i * 2 + 1];
        }
        return buffer;
    }

    std::size_t frames() const { return left.size(); }
    std::vector<float>& channel(int index) { return index == 0 ? left : right; }
    std::vector<float> const& channel(int index) const { return index == 0 ? left : right; }

    void scale(double gain)
    {
        for (auto& s : left)
            s = static_cast<float>(s * gain);
        for (auto& s : right)
            s = static_cast<float>(s * gain);
    }
    // Adds other * gain, sample for sample; other must be no longer than this buffer.
    void mix(StereoBuffer const& other, double gain)
    {
        for (std::size_t i = 0; i < other.frames(); ++i) {
            left[i] += static_cast<float>(other.left[i] * gain);
            right[i] += static_cast<float>(other.right[i] * gain);
        }
    }
};

// Equal-power pan gains for a position from -1 (left) to 1 (right).
struct PanGains {
    double left;
    double right;
};
PanGains equalPowerPan(double position);

}
