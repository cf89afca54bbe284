#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string_view>

namespace nimbrel::platform {

// The draws of a texture voice: the standard fixes mt19937_64's output but not its
// distributions, so uniforms and exponentials are made here from the raw draws and a seed gives
// the same texture on every machine.
class TextureRandom {
public:
    explicit TextureRandom(std::uint64_t seed)
        : m_engine(seed)
    {
    }

    // [0, 1)
    double uniform() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    // Mean 1.
    double exponential() { return -std::log1p(-uniform()); }
    // 0 .. count-1 (count > 0).
    std::uint64_t below(std::uint64_t count)
    {
        return static_cast<std::uint64_t>(uniform() * static_cast<double>(count));
    }

private:
    std::mt19937_64 m_engine;
};

// One voice's seed from the run's seed and the recording's name: the same run seed gives each
// recording its own texture, and the same one every time.
inline std::uint64_t textureSeedFor(std::uint64_t runSeed, std::string_view name)
{
    std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    for (char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    std::uint64_t z = runSeed ^ hash; // splitmix64's finaliser spreads nearby seeds apart
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}
