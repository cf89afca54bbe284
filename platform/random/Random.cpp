/*
 * Supplies random draws from the system or from a seed, behind one interface. The seeded source
 * runs two generators, so drawing from rand() never shifts the arc4random sequence, and the
 * bounded draw takes its values from the latter.
 */
#include "platform/random/Random.h"

#include <cstdlib>
#include <random>

namespace nimbrel::platform {

namespace {

class SystemRandom final : public Random {
public:
    int rand() override { return std::rand(); }
    std::uint32_t arc4random() override { return ::arc4random(); }
    std::uint32_t arc4random_uniform(std::uint32_t upperBound) override { return ::arc4random_uniform(upperBound); }
};

class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed)
        : m_rand(seed)
        , m_arc(seed ^ 0x9e3779b97f4a7c15ull)
    {
    }

    // Widened to 64 bits before adding 1, since RAND_MAX + 1 can overflow an int.
    int rand() override { return static_cast<int>(m_rand() % (static_cast<std::uint64_t>(RAND_MAX) + 1)); }
    std::uint32_t arc4random() override { return static_cast<std::uint32_t>(m_arc() >> 32); }
    std::uint32_t arc4random_uniform(std::uint32_t upperBound) override
    {
        if (upperBound < 2)
            return 0;
        // Rejection sampling, as arc4random_uniform does, so the draw has no modulo bias.
        std::uint32_t const threshold = static_cast<std::uint32_t>(-upperBound) % upperBound;
        // For an upperBound of 10 the threshold is 2^32 mod 10 = 6: values 0 to 5 are redrawn,
        // leaving 4294967290, an exact multiple of 10. One call may therefore use up several
        // draws.
        for (;;) {
            std::uint32_t value = arc4random();
            if (value >= threshold)
                return value % upperBound;
        }
    }

private:
    // mt19937_64's output is fixed by the standard, so seeded draws are the same everywhere.
    std::mt19937_64 m_rand;
    std::mt19937_64 m_arc;
};

}

std::unique_ptr<Random> makeSystemRandom()
{
    return std::make_unique<SystemRandom>();
}

std::unique_ptr<Random> makeSeededRandom(std::uint64_t seed)
{
    return std::make_unique<SeededRandom>(seed);
}

}
