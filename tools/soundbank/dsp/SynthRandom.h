#pragma once

#include <cstdint>
#include <random>

namespace nimbrel::soundbank {

// The generator's only source of randomness. mt19937_64's output is fixed by the C++ standard,
// but the standard library's distributions are not, so every shaped draw (uniform, normal,
// exponential) is derived here from the raw 64-bit words: the same seed gives the same bank on
// every compiler and library.
class SynthRandom {
public:
    explicit SynthRandom(std::uint64_t seed)
        : m_engine(seed)
    {
    }

    std::uint64_t raw() { return m_engine(); }
    // Uniform on [0, 1) with 53 bits of resolution.
    double uniform() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    // Uniform integer on [0, count).
    std::uint64_t below(std::uint64_t count);
    bool chance(double probability) { return uniform() < probability; }
    // Standard normal by Box-Muller; the second value of each pair is kept for the next call.
    double normal();
    double normal(double mean, double deviation) { return mean + deviation * normal(); }
    // Unit-mean exponential, -ln(1 - u).
    double exponential();
    // A fresh, independent stream (for a sub-generator), seeded from this one.
    SynthRandom fork() { return SynthRandom(m_engine() ^ 0x9e3779b97f4a7c15ULL); }

private:
    std::mt19937_64 m_engine;
    double m_spareNormal { 0.0 };
    bool m_hasSpare { false };
};

}
