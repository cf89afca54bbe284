#pragma once

#include <cstdint>
#include <memory>

namespace nimbrel::platform {

// The two random sources the engine draws from: the C library's rand() (never seeded, so its
// sequence repeats at every launch) and arc4random-style draws. Behind one interface so that
// tests and `--seed` can make every draw reproducible.
class Random {
public:
    virtual ~Random() = default;
    // Like rand(): 0 .. RAND_MAX.
    virtual int rand() = 0;
    // Like arc4random(): a uniformly distributed 32-bit value.
    virtual std::uint32_t arc4random() = 0;
    // Like arc4random_uniform(n): 0 .. n-1 without modulo bias; 0 when n < 2.
    virtual std::uint32_t arc4random_uniform(std::uint32_t upperBound) = 0;
};

// The C library's rand() and glibc's arc4random family (cryptographic, unseedable).
std::unique_ptr<Random> makeSystemRandom();
// Deterministic draws for tests and `--seed`: rand() follows a seeded generator of our own with
// the same range as the C library's, arc4random another stream of the same seed.
std::unique_ptr<Random> makeSeededRandom(std::uint64_t seed);

}
