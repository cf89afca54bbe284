#pragma once

#include <cstdint>
#include <string_view>

namespace nimbrel::effects {

// Whether the bytes form a PNG image, checked by its structure without decoding the pixels: the
// signature; a chain of chunks whose lengths stay inside the bytes and whose checksums hold; an
// IHDR first with a size of at least 1 x 1 and a valid bit depth for its colour type; a palette
// where the colour type needs one; image data; and an IEND closing the chain. (Bytes after IEND
// are ignored, as decoders do.)
bool isPngImage(std::string_view bytes);

// The CRC-32 of PNG chunks (ISO 3309, the one zlib computes too).
std::uint32_t pngCrc32(std::string_view bytes, std::uint32_t crc = 0);

}
