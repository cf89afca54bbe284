/*
 * Shapes raw 64-bit engine words into whole numbers, normals and exponentials. Each draw advances
 * the shared engine, so the order of calls decides the values.
 */
#include "tools/soundbank/dsp/SynthRandom.h"

#include <cmath>
#include <numbers>

namespace nimbrel::soundbank {

std::uint64_t SynthRandom::below(std::uint64_t count)
{
    if (count <= 1)
        return 0;
    // Rejection keeps the draw exactly uniform.
    std::uint64_t const limit = UINT64_MAX - UINT64_MAX % count;
    // For count 10 the limit is UINT64_MAX - 5, a multiple of 10, so each remainder is equally
    // likely; the few words above are drawn again.
    std::uint64_t word = m_engine();
    while (word >= limit)
        word = m_engine();
    return word % count;
}

double SynthRandom::normal()
{
    // A spare is handed out without touching the engine.
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spareNormal;
    }
    double const u1 = 1.0 - uniform(); // (0, 1]: the logarithm stays finite
    double const u2 = uniform();
    double const radius = std::sqrt(-2.0 * std::log(u1));
    double const angle = 2.0 * std::numbers::pi * u2;
    m_spareNormal = radius * std::sin(angle);
    m_hasSpare = true;
    return radius * std::cos(angle);
}

double SynthRandom::exponential()
{
    // 1 - u lies in (0, 1], which keeps the logarithm finite.
    return -std::log(1.0 - uniform());
}

}
