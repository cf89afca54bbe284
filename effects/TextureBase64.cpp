/*
 * Decodes base64 text through a lookup table built at compile time. Symbols gather in a 24-bit
 * group that is written out as three bytes when full, and a short group left at the end is handled
 * after the loop. The ASCII check comes first because the table has 128 entries and is indexed by
 * the character itself.
 */
#include "effects/TextureBase64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace nimbrel::effects {

namespace {

constexpr int notInAlphabet = -1;

constexpr std::array<int, 128> symbolValues = [] {
    std::array<int, 128> values {};
    values.fill(notInAlphabet);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return values;
}();

}

std::string decodeTextureBase64(std::string_view text)
{
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return {};

    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0; // the symbols of the open group, six bits each
    int symbols = 0;
    for (char const c : text) {
        int const value = symbolValues[static_cast<unsigned char>(c)];
        // A skipped character leaves the open group as it is, so a line break may fall inside a
        // group, and symbols after a "=" still join it.
        if (value == notInAlphabet)
            continue;
        // The first symbol ends up highest: "TWFu" is 19, 22, 5, 46, which makes 0x4D616E, the
        // bytes of "Man".
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++symbols == 4) {
            bytes += static_cast<char>((group >> 16) & 0xFF);
            bytes += static_cast<char>((group >> 8) & 0xFF);
            bytes += static_cast<char>(group & 0xFF);
            group = 0;
            symbols = 0;
        }
    }
    // A final short group: three symbols hold 18 bits (two bytes), two hold 12 (one byte).
    if (symbols == 3) {
        bytes += static_cast<char>((group >> 10) & 0xFF);
        bytes += static_cast<char>((group >> 2) & 0xFF);
    } else if (symbols == 2) {
        bytes += static_cast<char>((group >> 4) & 0xFF);
    }
    return bytes;
}

}
