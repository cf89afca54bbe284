#include "BankFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace nimbrel::soundbank::test {

namespace {

// Reads up to `frames` frames from where the decoder stands into `out`, from its first frame on;
// returns how many it read.
std::size_t readInto(platform::Decoder& decoder, StereoBuffer& out, std::size_t frames)
{
    std::vector<float> interleaved(2 * 48000);
    std::size_t done = 0;
    while (done < frames) {
        std::size_t const got = decoder.read(interleaved.data(), std::min<std::size_t>(48000, frames - done));
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got; ++i) {
            out.left[done + i] = interleaved[2 * i];
            out.right[done + i] = interleaved[2 * i + 1];
        }
        done += got;
    }
    return done;
}

std::unique_ptr<platform::Decoder> openBankFile(std::string const& name)
{
    auto const path = std::filesystem::path(NIMBREL_RESOURCE_DIR) / name;
    auto opened = platform::Decoder::open(path);
    if (!opened) {
        ADD_FAILURE() << "cannot decode " << path << ": " << opened.error();
        return nullptr;
    }
    return std::move(opened.value());
}

}

BankFile const& bankFile(std::string const& name)
{
    static std::map<std::string, BankFile> cache;
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (auto found = cache.find(name); found != cache.end())
        return found->second;
    BankFile file { name, {}, {}, 1.0f };
    auto const decoder = openBankFile(name);
    if (!decoder)
        return cache.emplace(name, std::move(file)).first->second;
    file.loop = decoder->loopPoints();
    file.gain = decoder->playbackGain();
    auto const length = static_cast<std::size_t>(decoder->length());
    file.frames = StereoBuffer(length);
    EXPECT_EQ(readInto(*decoder, file.frames, length), length) << name << " ended early";
    return cache.emplace(name, std::move(file)).first->second;
}

StereoBuffer passWindow(std::string const& name, double secondsIntoPass, std::size_t frames)
{
    StereoBuffer window(frames);
    auto const decoder = openBankFile(name);
    if (!decoder)
        return window;
    auto const from = decoder->loopPoints().start + static_cast<std::int64_t>(secondsIntoPass * 48000.0);
    EXPECT_TRUE(decoder->seekNear(from)) << name;
    EXPECT_EQ(readInto(*decoder, window, frames), frames) << name << " ended before the window did";
    return window;
}

StereoBuffer playedLoop(BankFile const& file, int passes)
{
    auto const start = static_cast<std::size_t>(file.loop.start);
    auto const length = static_cast<std::size_t>(file.loop.length);
    auto const fade = static_cast<std::size_t>(file.loop.crossfade);
    auto const& x = file.frames;
    StereoBuffer out(length * static_cast<std::size_t>(passes));
    for (std::size_t pass = 0; pass < static_cast<std::size_t>(passes); ++pass)
        for (std::size_t i = 0; i < length; ++i) {
            std::size_t const o = pass * length + i;
            if (pass > 0 && i < fade) {
                double const w = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
                out.left[o] = static_cast<float>((1 - w) * x.left[start + length + i] + w * x.left[start + i]);
                out.right[o] = static_cast<float>((1 - w) * x.right[start + length + i] + w * x.right[start + i]);
            } else {
                out.left[o] = x.left[start + i];
                out.right[o] = x.right[start + i];
            }
        }
    return out;
}

StereoBuffer onePass(BankFile const& file)
{
    return playedLoop(file, 1);
}

std::vector<std::string> const& rainBedNames()
{
    static std::vector<std::string> const names { "summer.m4a", "spring.m4a", "heavy.m4a", "forrest_master.m4a",
        "super_1.m4a", "rolling.m4a" };
    return names;
}

std::vector<std::string> const& loopingNames()
{
    static std::vector<std::string> const names = [] {
        auto all = rainBedNames();
        for (char const* name : { "birds.m4a", "custom1.m4a", "elements_3.m4a", "pad5.m4a", "pad4.m4a", "pad1.m4a" })
            all.emplace_back(name);
        return all;
    }();
    return names;
}

std::vector<std::string> const& clapNames()
{
    static std::vector<std::string> const names { "thunder.m4a", "thunder1.m4a", "thunder2.m4a", "thunder3.m4a",
        "thunder4.m4a" };
    return names;
}

}
