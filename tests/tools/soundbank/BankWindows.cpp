/*
 * Cuts a stretch out of a bank file by seeking the decoder to the first frame and reading until
 * the stretch is full or the decoder runs dry. A failed open or seek gives an empty buffer.
 */
#include "BankWindows.h"

#include "platform/audio/Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace nimbrel::soundbank::test {

StereoBuffer bankWindow(std::string const& name, double fromSeconds, double seconds)
{
    auto const path = std::filesystem::path(NIMBREL_RESOURCE_DIR) / name;
    auto opened = platform::Decoder::open(path);
    if (!opened) {
        ADD_FAILURE() << "cannot decode " << path << ": " << opened.error();
        return {};
    }
    auto& decoder = *opened.value();
    // Clamped to the file's length so that length minus start below cannot go negative, which the
    // cast to size_t would turn into a huge count.
    auto const from = std::min<std::int64_t>(static_cast<std::int64_t>(fromSeconds * kSampleRate), decoder.length());
    if (from > 0 && !decoder.seekNear(from)) {
        ADD_FAILURE() << "cannot seek in " << path;
        return {};
    }
    auto const wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(seconds * kSampleRate), decoder.length() - from));
    std::vector<float> interleaved(2 * wanted);
    std::size_t done = 0;
    while (done < wanted) {
        std::size_t const got = decoder.read(interleaved.data() + 2 * done, wanted - done);
        if (got == 0)
            break;
        done += got;
    }
    // Reading may stop early, so the unfilled zeros are cut off rather than returned as silence.
    interleaved.resize(2 * done);
    return StereoBuffer::fromInterleaved(interleaved);
}

}
