#include "platform/audio/ClapStream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nimbrel::platform {

namespace {

constexpr double frameRate = 48000.0;
constexpr double wanderSeconds = 0.5; // how long the rate takes to forget where it was
constexpr double rippleHz = 20.0; // how fast the roll's ripple moves
constexpr double rippleSplitHz = 400.0; // below: the rumble; above: the peal
constexpr double rippleGrowsSeconds = 0.5;
// A clap whose rate wandered on the slow side is cut short by a few tens of milliseconds, deep
// in its fading tail: a 100 ms raised-cosine takes it out without a click.
constexpr double endFadeFrames = 4800.0;

float onePoleCoefficient(double hz)
{
    return static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * std::min(hz, 0.45 * frameRate) / frameRate));
}

// Strokes landing on the body's loudest moment would lift its peak over the recordings' own
// ceiling: above a knee, samples bend smoothly (slope 1 at the knee) towards that ceiling, so a
// built clap keeps the headroom and the crest the recordings were made with.
constexpr float peakKnee = 0.6f;
constexpr float peakCeiling = 0.8f;

float softPeak(float x)
{
    float const magnitude = std::abs(x);
    if (magnitude <= peakKnee)
        return x;
    float const bent
        = peakKnee + (peakCeiling - peakKnee) * std::tanh((magnitude - peakKnee) / (peakCeiling - peakKnee));
    return x < 0.0f ? -bent : bent;
}

// Equal-power fade weight, 0 at the fade's start to 1 at its end.
float fadeWeight(double done, double length)
{
    return static_cast<float>(std::sin(0.5 * std::numbers::pi * std::clamp(done / length, 0.0, 1.0)));
}

}

ClapStream::ClapStream(std::shared_ptr<ClapBuild const> build)
    : m_build(std::move(build))
{
}

Result<std::unique_ptr<ClapStream>> ClapStream::open(std::shared_ptr<ClapBuild const> build, Tell const& tell)
{
    if (!build || build->body >= build->sources.size())
        return Result<std::unique_ptr<ClapStream>>::failure("the clap has no body recording");
    std::unique_ptr<ClapStream> stream(new ClapStream(build));
    float bodyTag = 1.0f;
    // The body first: its gain tag is what the others are weighed against.
    auto bodyDecoder = Decoder::open(build->sources[build->body]);
    if (!bodyDecoder)
        return Result<std::unique_ptr<ClapStream>>::failure(bodyDecoder.error());
    bodyTag = bodyDecoder.value()->playbackGain();
    for (std::size_t i = 0; i < build->layerCount; ++i) {
        ClapLayer const& plan = build->layers[i];
        if (plan.source >= build->sources.size() || plan.length <= 0)
            continue;
        auto decoder = Decoder::open(build->sources[plan.source]);
        if (!decoder) {
            if (plan.source == build->body)
                return Result<std::unique_ptr<ClapStream>>::failure(decoder.error());
            tell(build->sources[plan.source], decoder.error());
            continue;
        }
        Layer layer;
        layer.plan = plan;
        layer.gain = plan.gain * build->gain * decoder.value()->playbackGain() / std::max(bodyTag, 1e-6f);
        layer.decoder = std::move(decoder.value());
        layer.buffer.assign(bufferFrames * 2, 0.0f);
        stream->m_layers.push_back(std::move(layer));
    }
    stream->restart();
    return stream;
}

void ClapStream::restart()
{
    m_position = 0;
    for (auto& layer : m_layers) {
        layer.position = 0.0;
        layer.bufferStart = 0;
        layer.buffered = 0;
        layer.done = false;
        layer.sourceEnded = !layer.decoder->seek(layer.plan.from);
    }
    m_noiseState = m_build->seed;
    m_wander = 0.0;
    m_rippleNoise = m_rippleSmooth = { 0.0, 0.0 };
    m_rippleGain = m_rippleGainBefore = { 1.0f, 1.0f };
    m_split = {};
    m_lowPass = {};
    stepControls(0);
}

double ClapStream::gaussian()
{
    // splitmix64, then Box-Muller: cheap, and the same numbers on every machine.
    auto next = [this] {
        std::uint64_t z = (m_noiseState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    };
    double const u = std::max(next(), 1e-300);
    double const v = next();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

void ClapStream::stepControls(std::int64_t frame)
{
    double const dt = static_cast<double>(controlFrames) / frameRate;
    // The rate wanders as a mean-reverting random walk: positions drift apart from any other
    // strike's by tens of milliseconds within a second, yet the rate never strays far.
    m_wander += -m_wander * dt / wanderSeconds + std::sqrt(2.0 * dt / wanderSeconds) * gaussian();
    // White noise through two one-poles (steep enough that the ripple leaves no sidebands far
    // from what it ripples), scaled back to unit spread: the pair passes
    // a^4 (1 + b^2) / (1 - b^2)^3 of the noise's power, b = 1 - a.
    double const a = 1.0 - std::exp(-2.0 * std::numbers::pi * rippleHz * dt);
    double const b = 1.0 - a;
    double const spread = 1.0 / (a * a * std::sqrt((1.0 + b * b) / std::pow(1.0 - b * b, 3.0)));
    // The roll ripples, not the crack: the ripple grows in over the clap's first half second, so
    // the onset keeps its shape and its peak.
    double const elapsed = static_cast<double>(frame) / frameRate;
    double const depth = m_build->rippleDb * std::min(1.0, elapsed / rippleGrowsSeconds);
    m_rippleGainBefore = m_rippleGain;
    for (std::size_t band = 0; band < 2; ++band) {
        m_rippleNoise[band] += a * (gaussian() - m_rippleNoise[band]);
        m_rippleSmooth[band] += a * (m_rippleNoise[band] - m_rippleSmooth[band]);
        // Dips run free, swells stop at 0.7 of a spread: the ripple must not lift the clap's
        // peaks, nor on the whole lower it (the 0.2 makes up for the swells it stops).
        double const swing = std::min(m_rippleSmooth[band] * spread + 0.2, 0.7);
        m_rippleGain[band] = static_cast<float>(std::pow(10.0, depth * swing / 20.0));
    }
}

void ClapStream::window(Layer& layer, std::int64_t from, std::int64_t to)
{
    std::int64_t const end = layer.bufferStart + static_cast<std::int64_t>(layer.buffered);
    if (to < end || layer.sourceEnded)
        return;
    // Slide the window on to start at `from`, then top it up from the decoder, which stands at `end`.
    std::int64_t const newStart = std::clamp(from, layer.bufferStart, end);
    auto const drop = static_cast<std::size_t>(newStart - layer.bufferStart);
    std::copy(layer.buffer.begin() + static_cast<std::ptrdiff_t>(drop * 2),
        layer.buffer.begin() + static_cast<std::ptrdiff_t>(layer.buffered * 2), layer.buffer.begin());
    layer.bufferStart = newStart;
    layer.buffered -= drop;
    // Frames skipped over entirely (never at the rates a clap plays) are read and dropped.
    while (layer.buffered == 0 && layer.bufferStart < from && !layer.sourceEnded) {
        auto const wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(from - layer.bufferStart, static_cast<std::int64_t>(bufferFrames)));
        std::size_t const got = layer.decoder->read(layer.buffer.data(), wanted);
        layer.bufferStart += static_cast<std::int64_t>(got);
        layer.sourceEnded = got < wanted;
    }
    if (!layer.sourceEnded) {
        std::size_t const wanted = bufferFrames - layer.buffered;
        std::size_t const got = layer.decoder->read(layer.buffer.data() + layer.buffered * 2, wanted);
        layer.buffered += got;
        layer.sourceEnded = got < wanted;
    }
}

void ClapStream::mixLayer(Layer& layer, std::int64_t n, std::size_t frames, double rate, float* out)
{
    std::int64_t const skip = std::clamp<std::int64_t>(layer.plan.at - n, 0, static_cast<std::int64_t>(frames));
    auto const length = static_cast<double>(layer.plan.length);
    auto const fadeIn = static_cast<double>(layer.plan.fadeIn);
    auto const fadeOut = static_cast<double>(layer.plan.fadeOut);
    double const last = layer.position + rate * static_cast<double>(static_cast<std::int64_t>(frames) - skip);
    window(layer, static_cast<std::int64_t>(layer.position), static_cast<std::int64_t>(last) + 1);
    float const* const buffer = layer.buffer.data();
    std::int64_t const start = layer.bufferStart;
    std::int64_t const end = start + static_cast<std::int64_t>(layer.buffered);
    for (auto i = static_cast<std::size_t>(skip); i < frames; ++i) {
        double const p = layer.position;
        auto const whole = static_cast<std::int64_t>(p);
        if (p >= length || whole >= end) {
            // Over at its length, or where its recording ends before that.
            layer.done = true;
            return;
        }
        float weight = layer.gain;
        if (p < fadeIn)
            weight *= fadeWeight(p, fadeIn);
        if (length - p < fadeOut)
            weight *= fadeWeight(length - p, fadeOut);
        auto const fraction = static_cast<float>(p - static_cast<double>(whole));
        float const* const a = buffer + (whole - start) * 2;
        float const* const b = whole + 1 < end ? a + 2 : a;
        out[i * 2] += weight * (a[0] + fraction * (b[0] - a[0]));
        out[i * 2 + 1] += weight * (a[1] + fraction * (b[1] - a[1]));
        layer.position += rate;
    }
}

std::size_t ClapStream::read(float* out, std::size_t frames)
{
    if (m_failed)
        return 0;
    auto const count
        = static_cast<std::size_t>(std::clamp<std::int64_t>(remainingInPass(), 0, static_cast<std::int64_t>(frames)));
    std::fill(out, out + count * 2, 0.0f);
    float const splitAlpha = onePoleCoefficient(rippleSplitHz);
    float const lowAlpha = onePoleCoefficient(m_build->lowPassHz);
    // In steps of the control rate: the rate and the ripple's targets hold across each.
    for (std::size_t i = 0; i < count;) {
        std::int64_t const n = m_position + static_cast<std::int64_t>(i);
        auto const phase = static_cast<std::size_t>(n % static_cast<std::int64_t>(controlFrames));
        if (phase == 0 && n > 0)
            stepControls(n);
        std::size_t const block = std::min(controlFrames - phase, count - i);
        double const rate = m_build->rate * (1.0 + m_build->wanderDepth * m_wander);
        float* const o = out + i * 2;
        for (auto& layer : m_layers)
            if (!layer.done && n + static_cast<std::int64_t>(block) > layer.plan.at)
                mixLayer(layer, n, block, rate, o);
        // The ripple's gains move linearly across each control step. (Plain locals: this loop
        // runs for every frame.)
        float const lowFrom = m_rippleGainBefore[0], lowStep = (m_rippleGain[0] - lowFrom) / controlFrames;
        float const highFrom = m_rippleGainBefore[1], highStep = (m_rippleGain[1] - highFrom) / controlFrames;
        float splitL = m_split[0], splitR = m_split[1];
        float lowL1 = m_lowPass[0], lowL2 = m_lowPass[1], lowR1 = m_lowPass[2], lowR2 = m_lowPass[3];
        auto const untilEnd = static_cast<double>(m_build->frames - n);
        for (std::size_t j = 0; j < block; ++j) {
            auto const along = static_cast<float>(phase + j + 1);
            float const lowGain = lowFrom + along * lowStep;
            float const highGain = highFrom + along * highStep;
            double const remaining = untilEnd - static_cast<double>(j);
            float const endFade = remaining < endFadeFrames
                ? static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * remaining / endFadeFrames))
                : 1.0f;
            float const l = o[j * 2], r = o[j * 2 + 1];
            splitL += splitAlpha * (l - splitL);
            splitR += splitAlpha * (r - splitR);
            lowL1 += lowAlpha * (lowGain * splitL + highGain * (l - splitL) - lowL1);
            lowR1 += lowAlpha * (lowGain * splitR + highGain * (r - splitR) - lowR1);
            lowL2 += lowAlpha * (lowL1 - lowL2);
            lowR2 += lowAlpha * (lowR1 - lowR2);
            o[j * 2] = endFade * softPeak(lowL2);
            o[j * 2 + 1] = endFade * softPeak(lowR2);
        }
        m_split = { splitL, splitR };
        m_lowPass = { lowL1, lowL2, lowR1, lowR2 };
        i += block;
    }
    m_position += static_cast<std::int64_t>(count);
    return count;
}

void ClapStream::beginNextPass(bool /*loopGoesOn*/)
{
    // Looping or started afresh, a clap plays again as it was drawn.
    restart();
}

std::int64_t ClapStream::skippedPackets() const
{
    std::int64_t skipped = 0;
    for (auto const& layer : m_layers)
        skipped += layer.decoder->skippedPackets();
    return skipped;
}

Result<std::vector<float>> renderClap(
    std::shared_ptr<ClapBuild const> build, std::int64_t frames, ClapStream::Tell const& tell)
{
    auto stream = ClapStream::open(std::move(build), tell);
    if (!stream)
        return Result<std::vector<float>>::failure(stream.error());
    auto const wanted
        = static_cast<std::size_t>(std::clamp<std::int64_t>(frames, 0, stream.value()->remainingInPass()));
    std::vector<float> interleaved(wanted * 2);
    std::size_t done = 0;
    while (done < wanted) {
        std::size_t const got = stream.value()->read(interleaved.data() + done * 2, wanted - done);
        if (got == 0)
            break;
        done += got;
    }
    interleaved.resize(done * 2);
    return interleaved;
}

}
