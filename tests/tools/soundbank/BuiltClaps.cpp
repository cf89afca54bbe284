/*
 * Turns the bank's clap recordings into built claps in two steps: a draw fixes the build for one
 * body, then rendering makes its samples, so one build can be rendered repeatedly.
 */
#include "BuiltClaps.h"

#include "BankFiles.h"
#include "engine/Recordings.h"
#include "platform/audio/ClapStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace nimbrel::soundbank::test {

platform::ClapPool bankPool()
{
    platform::ClapPool pool;
    for (auto const& name : clapNames()) {
        // Taken before the push below, so the index is the one this recording is about to get.
        if (recordings::isNearCrack(name))
            pool.cracks.push_back(pool.sources.size());
        pool.sources.push_back(std::filesystem::path(NIMBREL_RESOURCE_DIR) / name);
    }
    return pool;
}

platform::ClapBuild drawBankClap(platform::Random& random, std::size_t body)
{
    auto const frames = static_cast<std::int64_t>(bankFile(clapNames()[body]).frames.frames());
    return platform::drawClapBuild(random, bankPool(), body, frames);
}

StereoBuffer renderClap(platform::ClapBuild build, double seconds)
{
    // Each file the renderer reports fails the test, even when the clap still renders without it.
    auto rendered = platform::renderClap(std::make_shared<platform::ClapBuild const>(std::move(build)),
        std::llround(seconds * kSampleRate),
        [](std::filesystem::path const& file, std::string const& reason) { ADD_FAILURE() << file << ": " << reason; });
    EXPECT_TRUE(rendered) << rendered.error();
    return rendered ? StereoBuffer::fromInterleaved(rendered.value()) : StereoBuffer();
}

}
