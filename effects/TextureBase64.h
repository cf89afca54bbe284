#pragma once

#include <string>
#include <string_view>

namespace nimbrel::effects {

// The bytes of a particle image's base64 text, read the forgiving way effect files need: the
// standard alphabet (A-Z, a-z, 0-9, "+", "/"); every other character is skipped, so "=" padding,
// line breaks and spaces may be there or not; each group of four symbols gives three bytes, a
// final group of three gives two, of two gives one, and a final lone symbol is dropped. A text
// holding any non-ASCII character gives no bytes at all.
std::string decodeTextureBase64(std::string_view text);

}
