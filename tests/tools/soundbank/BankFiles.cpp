#include "BankFiles.h"

#include "engine/Recordings.h"
#include "tools/soundbank/io/M4aReader.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace nimbrel::soundbank::test {

BankFile const& bankFile(std::string const& name)
{
    static std::map<std::string, BankFile> cache;
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (auto found = cache.find(name); found != cache.end())
        return found->second;
    BankFile file { name, {}, {}, 1.0f };
    auto const path = std::filesystem::path(NIMBREL_RESOURCE_DIR) / name;
    auto opened = platform::Decoder::open(path);
    if (!opened) {
        ADD_FAILURE() << "cannot decode " << path << ": " << opened.error();
        return cache.emplace(name, std::move(file)).first->second;
    }
    auto& decoder = *opened.value();
    file.loop = decoder.loopPoints();
    file.gain = decoder.playbackGain();
    file.frames = readFrames(decoder);
    EXPECT_EQ(file.frames.frames(), static_cast<std::size_t>(decoder.length())) << name << " ended early";
    return cache.emplace(name, std::move(file)).first->second;
}

StereoBuffer playedLoop(BankFile const& file, int passes)
{
    return playLoop(file.frames,
        LoopLayout { static_cast<std::size_t>(file.loop.start), static_cast<std::size_t>(file.loop.length),
            static_cast<std::size_t>(file.loop.crossfade) },
        passes);
}

StereoBuffer onePass(BankFile const& file)
{
    return playedLoop(file, 1);
}

namespace {

// The file names of the recordings table's rows that pass the test, in table order.
std::vector<std::string> tableNames(bool (*wanted)(Recording const&))
{
    std::vector<std::string> names;
    for (auto const& recording : recordings::all)
        if (wanted(recording))
            names.emplace_back(recording.fileName);
    return names;
}

}

std::vector<std::string> const& rainBedNames()
{
    static std::vector<std::string> const names
        = tableNames([](Recording const& recording) { return recording.role == RecordingRole::RainBed; });
    return names;
}

std::vector<std::string> const& loopingNames()
{
    static std::vector<std::string> const names
        = tableNames([](Recording const& recording) { return recording.loops; });
    return names;
}

std::vector<std::string> const& clapNames()
{
    static std::vector<std::string> const names
        = tableNames([](Recording const& recording) { return recording.role == RecordingRole::Clap; });
    return names;
}

}
