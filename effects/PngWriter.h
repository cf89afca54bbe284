#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::effects {

// An 8-bit RGBA image, rows top to bottom, four bytes a pixel (not premultiplied).
struct RgbaImage {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint8_t> pixels;
};

// The image as PNG bytes. The pixel data goes into zlib's stored (uncompressed) blocks: particle
// images are a few hundred pixels, and the writer needs no compression library.
std::string encodePng(RgbaImage const& image);

}
