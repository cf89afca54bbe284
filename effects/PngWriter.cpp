/*
 * Builds a PNG in memory, storing the pixels uncompressed. encodePng collects the header and the
 * filtered rows as separate strings, and appendChunk frames each into the output. The rows pass
 * through storedZlib first, because IDAT must hold a zlib stream. Chunk order matters to readers:
 * IHDR, then IDAT, then IEND.
 */
#include "effects/PngWriter.h"

#include <algorithm>

#include "effects/PngCheck.h"

namespace nimbrel::effects {

namespace {

void appendBigEndian32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the data alone, while the CRC covers type and data, so those two are joined
// first. The 13 bytes of IHDR give a length field of 00 00 00 0D.
void appendChunk(std::string& png, std::string_view type, std::string const& data)
{
    appendBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    png += typed;
    appendBigEndian32(png, pngCrc32(typed));
}

std::uint32_t adler32(std::string const& bytes)
{
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (char const byte : bytes) {
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// A zlib stream of stored blocks (at most 65535 bytes each).
std::string storedZlib(std::string const& raw)
{
    std::string out = "\x78\x01";
    std::size_t at = 0;
    // Runs at least once, so empty input still yields a final block of length zero. 70000 bytes
    // give 65535 with flag 0, then 4465 with flag 1.
    do {
        std::size_t const length = std::min<std::size_t>(65535, raw.size() - at);
        bool const last = at + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>((length >> 8) & 0xFF);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    appendBigEndian32(out, adler32(raw));
    return out;
}

}

std::string encodePng(RgbaImage const& image)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);

    std::string header;
    appendBigEndian32(header, static_cast<std::uint32_t>(image.width));
    appendBigEndian32(header, static_cast<std::uint32_t>(image.height));
    header += std::string { 8, 6, 0, 0, 0 }; // 8-bit RGBA, deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", header);

    // Each row: filter type 0 (none), then its pixels.
    std::string raw;
    auto const rowBytes = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';
        // The pixels must hold width * 4 * height bytes, since the size is not checked here.
        auto const* row = image.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        raw.append(reinterpret_cast<char const*>(row), rowBytes);
    }
    appendChunk(png, "IDAT", storedZlib(raw));
    appendChunk(png, "IEND", {});
    return png;
}

}
