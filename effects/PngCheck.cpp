/*
 * Decides whether bytes are a well-formed PNG by walking its chunks from the signature to IEND.
 * Each chunk is checked for length, type letters and checksum before its contents are looked at,
 * and a few flags carry what earlier chunks established, so that order can be checked too.
 */
#include "effects/PngCheck.h"

#include <array>

namespace nimbrel::effects {

namespace {

constexpr std::string_view signature { "\x89PNG\r\n\x1a\n", 8 };
constexpr std::uint32_t largestChunk = 0x7FFFFFFF; // the format's own limit

// Built at compile time: entry n is what byte n leaves after eight shift steps. For 128, seven
// shifts give 1 and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> crcTable = [] {
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// The caller makes sure that four bytes follow `at`. The cast keeps bytes from 0x80 up from being
// sign-extended over the higher bits.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bit depths the format allows for each colour type.
bool validDepth(int colourType, int depth)
{
    switch (colourType) {
    case 0: // grey
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: // palette
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: // RGB
    case 4: // grey + alpha
    case 6: // RGBA
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

}

// Inverting on entry and on exit lets a result be passed back in as `crc` to continue over further
// bytes. Empty input returns `crc` unchanged.
std::uint32_t pngCrc32(std::string_view bytes, std::uint32_t crc)
{
    crc = ~crc;
    for (char const byte : bytes)
        crc = crcTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool isPngImage(std::string_view bytes)
{
    if (!bytes.starts_with(signature))
        return false;
    std::size_t at = signature.size();
    bool first = true;
    bool palette = false;
    bool paletteNeeded = false;
    bool imageData = false;
    // Twelve bytes are the smallest chunk: length, type and checksum of four each. The length
    // check below keeps `at` within the bytes, so this subtraction cannot wrap.
    while (bytes.size() - at >= 12) {
        std::uint32_t const length = bigEndian32(bytes, at);
        if (length > largestChunk || length > bytes.size() - at - 12)
            return false;
        std::string_view const type = bytes.substr(at + 4, 4);
        std::string_view const data = bytes.substr(at + 8, length);
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return false;
        // The checksum covers the type and the data, but not the length field.
        if (pngCrc32(bytes.substr(at + 4, 4 + length)) != bigEndian32(bytes, at + 8 + length))
            return false;
        at += 12 + length;

        // Refuses both another chunk in first place and a second IHDR later.
        if (first != (type == "IHDR"))
            return false;
        if (first) {
            first = false;
            // Must come before the reads below, which go up to data[12].
            if (length != 13)
                return false;
            std::uint32_t const width = bigEndian32(data, 0);
            std::uint32_t const height = bigEndian32(data, 4);
            int const depth = static_cast<unsigned char>(data[8]);
            int const colourType = static_cast<unsigned char>(data[9]);
            int const compression = static_cast<unsigned char>(data[10]);
            int const filter = static_cast<unsigned char>(data[11]);
            int const interlace = static_cast<unsigned char>(data[12]);
            if (width == 0 || height == 0 || width > largestChunk || height > largestChunk)
                return false;
            if (!validDepth(colourType, depth) || compression != 0 || filter != 0 || interlace > 1)
                return false;
            paletteNeeded = colourType == 3;
        } else if (type == "PLTE") {
            // An entry takes three bytes, so at most 768 in all, and the palette may not follow
            // image data.
            if (length == 0 || length % 3 != 0 || length / 3 > 256 || imageData)
                return false;
            palette = true;
        } else if (type == "IDAT") {
            if (paletteNeeded && !palette)
                return false;
            imageData = true;
        } else if (type == "IEND") {
            return length == 0 && imageData;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            // A critical chunk this check does not know: a decoder would refuse the image.
            return false;
        }
    }
    // The bytes ran out before an IEND.
    return false;
}

}
