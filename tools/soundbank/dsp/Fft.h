#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// A mixed-radix complex FFT (self-sorting Stockham) for any size whose prime factors are small;
// 2, 3, 4 and 5 have fast butterflies, other primes fall back to a direct DFT stage. The sound
// bank's loops are 96 s long (4,608,000 = 2^12 * 3^2 * 5^3 frames), so a power-of-two FFT would
// not do. A plan is cheap to build; one instance is not safe for concurrent transforms (it owns
// its work buffer).
class Fft {
public:
    using Complex = std::complex<double>;

    explicit Fft(std::size_t size);

    std::size_t size() const { return m_size; }
    // X[k] = sum x[n] e^(-2 pi i k n / N), in place.
    void forward(std::vector<Complex>& data);
    // x[n] = (1/N) sum X[k] e^(+2 pi i k n / N), in place.
    void inverse(std::vector<Complex>& data);

private:
    void transform(std::vector<Complex>& data, double sign);

    std::size_t m_size;
    std::vector<std::size_t> m_radices;
    std::vector<Complex> m_work;
};

}
