#include "platform/audio/DropEvents.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nimbrel::platform {

namespace {

constexpr double sampleRate = 48000.0;
constexpr double twoPi = 2.0 * std::numbers::pi;
// A drop is over when its envelope has fallen by 60 dB, and never lasts longer than this.
constexpr double silentBelow = 1e-3;
constexpr std::int64_t longestDrop = 4096;
// Roof panels ring at a handful of modes (Hz), as the bed's roof does.
constexpr std::array<double, 8> roofModes { 380.0, 560.0, 790.0, 1050.0, 1380.0, 1720.0, 2150.0, 2600.0 };

// Fall speed for a diameter in mm (Atlas et al. 1973), m/s.
double fallSpeed(double diameterMm)
{
    return 9.65 - 10.3 * std::exp(-0.6 * diameterMm);
}

}

DropEvents::DropEvents(DropRecipe const& recipe, std::uint64_t seed)
    : m_recipe(recipe)
    , m_random(seed)
    , m_lambda(4.1 * std::pow(std::max(recipe.rainRate, 0.01), -0.21))
{
    if (m_recipe.perSecond > 0.0)
        m_untilNext = m_random.exponential() * sampleRate / m_recipe.perSecond;
}

void DropEvents::start(Drop& drop)
{
    // Marshall-Palmer sizes, kept to the 0.5-5 mm that make a sound of their own.
    double diameter = 0.0;
    do
        diameter = 0.5 + m_random.exponential() / m_lambda;
    while (diameter > 5.0);
    double const speed = fallSpeed(diameter);
    // Uniform over the ground round the listener from 1 to 10 m: most drops are far and faint.
    double const distance = std::sqrt(1.0 + 99.0 * m_random.uniform());
    double const size = std::pow(diameter / 2.0, 1.5) * speed / fallSpeed(2.0);
    double const amplitude = std::pow(10.0, m_recipe.levelDb / 20.0) * std::min(size, 3.0) / distance;
    // Equal-power pan within the bed's width.
    double const angle = (m_random.uniform(-m_recipe.width, m_recipe.width) + 1.0) * std::numbers::pi / 4.0;

    drop = Drop {};
    drop.left = static_cast<float>(std::cos(angle));
    drop.right = static_cast<float>(std::sin(angle));
    drop.phase = 0.0;
    double const landing = m_random.uniform();
    double damping = 0.0; // per second
    if (landing < m_recipe.waterShare) {
        // van den Doel's bubble: Minnaert pitch 3.26 / a, a rising chirp, a few milliseconds.
        double const radius = 0.7 * diameter / 2.0 * 1e-3;
        double const pitch = 3.26 / radius;
        damping = 0.13 / radius + 0.0072 * std::pow(radius, -1.5);
        drop.sound = Sound::Bubble;
        drop.step = twoPi * pitch / sampleRate;
        drop.stepGrowth = drop.step * 0.1 * damping / sampleRate;
        drop.envelope = amplitude;
    } else if (landing < m_recipe.waterShare + m_recipe.roofShare + m_recipe.leafShare) {
        bool const roof = landing < m_recipe.waterShare + m_recipe.roofShare;
        double const frequency = roof ? roofModes[m_random.below(roofModes.size())] * m_random.uniform(0.97, 1.03)
                                      : 1500.0 * std::pow(4.0, m_random.uniform());
        double const quality = roof ? m_random.uniform(5.0, 10.0) : m_random.uniform(3.0, 8.0);
        damping = std::numbers::pi * frequency / quality;
        drop.sound = Sound::Mode;
        drop.step = twoPi * frequency / sampleRate;
        drop.envelope = amplitude * 0.6;
        // A struck mode is a decaying rotation: the pair (x, y) turns by the mode's step and
        // shrinks by its decay every frame, y being the sound (no sine per frame).
        double const decay = std::exp(-std::numbers::pi * frequency / quality / sampleRate);
        drop.turnCos = decay * std::cos(drop.step);
        drop.turnSin = decay * std::sin(drop.step);
    } else {
        // A tick on the ground: a Ricker wavelet peaking at v / D.
        double const frequency = speed / (diameter * 1e-3);
        drop.sound = Sound::Ricker;
        drop.width = std::numbers::pi * std::numbers::pi * frequency * frequency;
        drop.time = -1.5 / frequency;
        drop.envelope = amplitude;
        drop.framesLeft = static_cast<std::int64_t>(3.0 / frequency * sampleRate) + 1;
        return;
    }
    drop.decay = std::exp(-damping / sampleRate);
    drop.x = drop.envelope;
    drop.framesLeft
        = std::min(longestDrop, static_cast<std::int64_t>(std::log(1.0 / silentBelow) / damping * sampleRate) + 1);
}

void DropEvents::addTo(float* out, std::size_t frames)
{
    if (m_recipe.perSecond <= 0.0)
        return;
    // Rendered up to each drop's fall, where it takes a free voice: which voices are free then
    // depends on the frame alone, never on how the caller cut its blocks.
    while (frames > 0) {
        auto const untilFall = static_cast<std::size_t>(m_untilNext);
        if (untilFall == 0) {
            auto free = std::find_if(m_drops.begin(), m_drops.end(), [](Drop const& d) { return d.framesLeft == 0; });
            if (free != m_drops.end())
                start(*free);
            m_untilNext += m_random.exponential() * sampleRate / m_recipe.perSecond;
            continue;
        }
        std::size_t const count = std::min(frames, untilFall);
        render(out, count);
        out += count * 2;
        frames -= count;
        m_untilNext -= static_cast<double>(count);
    }
}

void DropEvents::render(float* out, std::size_t frames)
{
    for (Drop& drop : m_drops) {
        if (drop.framesLeft == 0)
            continue;
        auto const count
            = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), drop.framesLeft));
        for (std::size_t i = 0; i < count; ++i) {
            double value = 0.0;
            if (drop.sound == Sound::Ricker) {
                double const x = drop.width * drop.time * drop.time;
                value = drop.envelope * (1.0 - 2.0 * x) * std::exp(-x);
                drop.time += 1.0 / sampleRate;
            } else if (drop.sound == Sound::Mode) {
                value = drop.y;
                double const y = drop.y * drop.turnCos + drop.x * drop.turnSin;
                drop.x = drop.x * drop.turnCos - drop.y * drop.turnSin;
                drop.y = y;
            } else {
                value = drop.envelope * std::sin(drop.phase);
                drop.phase += drop.step;
                drop.step += drop.stepGrowth;
                drop.envelope *= drop.decay;
            }
            out[i * 2] += static_cast<float>(value) * drop.left;
            out[i * 2 + 1] += static_cast<float>(value) * drop.right;
        }
        drop.framesLeft -= static_cast<std::int64_t>(count);
    }
}

}
