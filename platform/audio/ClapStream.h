#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/audio/ClapBuild.h"
#include "platform/audio/Decoder.h"
#include "platform/audio/RecordingStream.h"

namespace nimbrel::platform {

// One clap assembled as it plays (decode worker only): each layer of its build streams from its
// own decoder, read at the clap's wandering rate with linear interpolation, faded in and out,
// weighted by its gain and the ratio of its recording's gain tag to the body's; the sum gets the
// roll's ripple and the distance's low-pass. A pass is the whole clap, exactly `build.frames`
// long; a new pass plays the same clap again from its start.
//
// Everything it needs is allocated when it opens; reading allocates nothing.
class ClapStream final : public RecordingStream {
public:
    // Told of a stroke or crack recording that cannot be read (the clap plays without it).
    using Tell = std::function<void(std::filesystem::path const&, std::string const&)>;

    // Fails when the body's recording cannot be read.
    static Result<std::unique_ptr<ClapStream>> open(std::shared_ptr<ClapBuild const> build, Tell const& tell);

    std::int64_t remainingInPass() const override { return m_build->frames - m_position; }
    std::size_t read(float* interleaved, std::size_t frames) override;
    void beginNextPass(bool loopGoesOn) override;
    bool failed() const override { return m_failed; }
    std::int64_t skippedPackets() const override;

private:
    static constexpr std::size_t bufferFrames = 4096;
    static constexpr std::size_t controlFrames = 32; // the wander and ripple move once per this many

    struct Layer {
        ClapLayer plan;
        std::unique_ptr<Decoder> decoder;
        float gain { 0.0f };
        std::vector<float> buffer; // source frames [bufferStart, bufferStart + buffered) past plan.from
        std::int64_t bufferStart { 0 };
        std::size_t buffered { 0 };
        bool sourceEnded { false };
        double position { 0.0 }; // source frames past plan.from
        bool done { false };
    };

    explicit ClapStream(std::shared_ptr<ClapBuild const> build);
    void restart();
    // Makes the layer's window hold source frames [from, to] (past plan.from), or as many of them
    // as its recording has; `from` never goes back.
    void window(Layer& layer, std::int64_t from, std::int64_t to);
    // Adds `frames` frames of the layer, from output frame `n` on, at `rate`, into `out`.
    void mixLayer(Layer& layer, std::int64_t n, std::size_t frames, double rate, float* out);
    // Moves the wander and the ripple on to output frame `frame`.
    void stepControls(std::int64_t frame);
    double gaussian();

    std::shared_ptr<ClapBuild const> m_build;
    std::vector<Layer> m_layers;
    std::int64_t m_position { 0 };
    bool m_failed { false };

    // The noise behind the wander and the ripple, and the filters' states.
    std::uint64_t m_noiseState { 0 };
    double m_wander { 0.0 };
    std::array<double, 2> m_rippleNoise {}; // low, high
    std::array<double, 2> m_rippleSmooth {}; // the same smoothed again
    std::array<float, 2> m_rippleGain { 1.0f, 1.0f };
    std::array<float, 2> m_rippleGainBefore { 1.0f, 1.0f };
    std::array<float, 2> m_split {}; // the ripple's crossover, per channel
    std::array<float, 4> m_lowPass {}; // two one-poles per channel
};

// The first `frames` frames of a clap (all of it when shorter), interleaved, rendered at once
// (analysis and tests). Fails as ClapStream::open does.
Result<std::vector<float>> renderClap(
    std::shared_ptr<ClapBuild const> build, std::int64_t frames, ClapStream::Tell const& tell);

}
