#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "platform/audio/Decoder.h"

namespace nimbrel::test {

// A whole file through our decoder as interleaved stereo; fails the calling test when the file
// cannot be opened.
inline std::vector<float> decodeWhole(std::filesystem::path const& path)
{
    auto decoder = platform::Decoder::open(path);
    EXPECT_TRUE(decoder) << decoder.error();
    if (!decoder)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(decoder.value()->length()) * 2);
    samples.resize(decoder.value()->read(samples.data(), samples.size() / 2) * 2);
    return samples;
}

}
