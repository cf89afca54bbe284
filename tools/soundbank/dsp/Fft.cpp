/*
 * Computes discrete Fourier transforms by splitting the size into small factors and running one
 * pass per factor. The constructor fixes the list of radices, and transform walks it, each stage
 * reading one buffer and writing the other before the two swap roles. Forward and inverse differ
 * only in the sign of the exponent and the final scaling. Because every stage places its outputs
 * in sorted positions, no reordering pass is needed at the end.
 */
#include "tools/soundbank/dsp/Fft.h"

#include <array>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

namespace nimbrel::soundbank {

namespace {

using Complex = Fft::Complex;

// One Stockham stage of radix R: reads src as R interleaved sub-sequences of length m (stride s)
// and writes their butterflies, twiddled by w^j, into dst.
template <std::size_t R>
void stage(Complex const* src, Complex* dst, std::size_t length, std::size_t stride, double sign)
{
    // The R inputs of one butterfly lie m * stride elements apart in src, while its outputs land
    // stride apart in dst. src and dst must therefore be different buffers.
    std::size_t const m = length / R;
    std::array<Complex, R * R> rootPowers;
    // Only the direct sum for radices 3 and 5 reads this table. Taking j * k modulo R keeps the
    // angle within one turn without changing the root.
    for (std::size_t j = 0; j < R; ++j)
        for (std::size_t k = 0; k < R; ++k)
            rootPowers[j * R + k]
                = std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>((j * k) % R) / R);
    for (std::size_t p = 0; p < m; ++p) {
        Complex const wp = std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>(p) / length);
        std::array<Complex, R> twiddle;
        twiddle[0] = 1.0;
        // Powers by repeated multiplication cost one polar call per p instead of R - 1; with so
        // few steps the rounding error stays tiny.
        for (std::size_t j = 1; j < R; ++j)
            twiddle[j] = twiddle[j - 1] * wp;
        for (std::size_t q = 0; q < stride; ++q) {
            std::array<Complex, R> a;
            for (std::size_t k = 0; k < R; ++k)
                a[k] = src[q + stride * (p + k * m)];
            std::array<Complex, R> b;
            if constexpr (R == 2) {
                b[0] = a[0] + a[1];
                b[1] = a[0] - a[1];
            } else if constexpr (R == 4) {
                Complex const t0 = a[0] + a[2];
                Complex const t1 = a[0] - a[2];
                Complex const t2 = a[1] + a[3];
                Complex const d = a[1] - a[3];
                // Multiplying by i or -i is just a swap and a sign change, so radix 4 needs no
                // real multiplications before the twiddles.
                Complex const t3(-sign * d.imag(), sign * d.real()); // sign * i * d
                b[0] = t0 + t2;
                b[1] = t1 + t3;
                b[2] = t0 - t2;
                b[3] = t1 - t3;
            } else {
                for (std::size_t j = 0; j < R; ++j) {
                    Complex sum = a[0];
                    for (std::size_t k = 1; k < R; ++k)
                        sum += a[k] * rootPowers[j * R + k];
                    b[j] = sum;
                }
            }
            for (std::size_t j = 0; j < R; ++j)
                dst[q + stride * (R * p + j)] = b[j] * twiddle[j];
        }
    }
}

// A radix with no dedicated butterfly: a direct DFT of that order.
void genericStage(
    Complex const* src, Complex* dst, std::size_t length, std::size_t stride, std::size_t radix, double sign)
{
    // Same layout as stage, but the radix is known only at run time. Each butterfly takes radix^2
    // complex products and computes its roots afresh, so a large prime factor dominates the cost
    // of the transform.
    std::size_t const m = length / radix;
    std::vector<Complex> a(radix);
    for (std::size_t p = 0; p < m; ++p) {
        Complex const wp = std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>(p) / length);
        for (std::size_t q = 0; q < stride; ++q) {
            for (std::size_t k = 0; k < radix; ++k)
                a[k] = src[q + stride * (p + k * m)];
            Complex twiddle = 1.0;
            for (std::size_t j = 0; j < radix; ++j) {
                Complex sum = 0.0;
                for (std::size_t k = 0; k < radix; ++k)
                    sum += a[k]
                        * std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>((j * k) % radix) / radix);
                dst[q + stride * (radix * p + j)] = sum * twiddle;
                twiddle *= wp;
            }
        }
    }
}

}

Fft::Fft(std::size_t size)
    : m_size(size)
{
    // Fours come out first because one radix-4 pass replaces two radix-2 passes; at most a single
    // 2 is left. 4,608,000 gives six 4s, two 3s and three 5s, eleven stages in all.
    std::size_t rest = size;
    while (rest % 4 == 0) {
        m_radices.push_back(4);
        rest /= 4;
    }
    // Composite values never divide rest, as their prime factors have already been removed, so
    // testing every integer is enough.
    for (std::size_t prime = 2; rest > 1; ++prime) {
        while (rest % prime == 0) {
            m_radices.push_back(prime);
            rest /= prime;
        }
    }
}

void Fft::forward(std::vector<Complex>& data)
{
    transform(data, -1.0);
}

void Fft::inverse(std::vector<Complex>& data)
{
    transform(data, 1.0);
    // The whole 1/N sits on the inverse, so forward followed by inverse restores the input.
    double const scale = 1.0 / static_cast<double>(m_size);
    for (auto& value : data)
        value *= scale;
}

void Fft::transform(std::vector<Complex>& data, double sign)
{
    assert(data.size() == m_size);
    if (m_size <= 1)
        return;
    // Allocates on the first transform only; later calls reuse the buffer.
    m_work.resize(m_size);
    Complex* src = data.data();
    Complex* dst = m_work.data();
    // length * stride stays equal to m_size. For size 12 (radices 4, 3) the stages see length 12,
    // stride 1, then length 3, stride 4.
    std::size_t length = m_size;
    std::size_t stride = 1;
    for (std::size_t radix : m_radices) {
        switch (radix) {
        case 2:
            stage<2>(src, dst, length, stride, sign);
            break;
        case 3:
            stage<3>(src, dst, length, stride, sign);
            break;
        case 4:
            stage<4>(src, dst, length, stride, sign);
            break;
        case 5:
            stage<5>(src, dst, length, stride, sign);
            break;
        default:
            genericStage(src, dst, length, stride, radix, sign);
        }
        length /= radix;
        stride *= radix;
        std::swap(src, dst);
    }
    // After an odd number of stages the result lies in m_work and must be copied back; after an
    // even number it is already in place.
    if (src != data.data())
        std::copy(src, src + m_size, data.data());
}

}
