/*
 * Decodes bank files for the measuring tests, either whole or as a short window, and lists file
 * names picked from the recordings table. Every decode goes through openBankFile and readInto,
 * which turn the decoder's interleaved samples into separate left and right channels. bankFile
 * keeps what it decodes for the life of the process, while the window functions open a new decoder
 * on each call. playedLoop and onePass work on an already decoded file and its loop points.
 */
#include "BankFiles.h"

#include "engine/Recordings.h"
#include "tools/soundbank/io/M4aReader.h"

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
    // Holds 48000 stereo frames, the most asked for at once: 100000 frames are read as 48000,
    // 48000 and 4000 if the decoder fills each request. The caller's buffer must already have room
    // for all the frames.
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
        // Records the failure without leaving the test, so each caller has to handle the null
        // pointer itself.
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
    // Held through the decoding too, so two threads asking for the same file do not both decode
    // it. The returned reference stays valid after the lock is released, since a map does not move
    // its entries when others are added.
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
    // The offset counts from the loop start, not the file start: 2.5 s into a loop starting at
    // frame 1024 is frame 121024.
    auto const from = decoder->loopPoints().start + static_cast<std::int64_t>(secondsIntoPass * 48000.0);
    EXPECT_TRUE(decoder->seekNear(from)) << name;
    EXPECT_EQ(readInto(*decoder, window, frames), frames) << name << " ended before the window did";
    return window;
}

StereoBuffer bankWindow(std::string const& name, double fromSeconds, double seconds)
{
    auto const decoder = openBankFile(name);
    if (!decoder)
        return {};
    // Clamping the start to the length keeps the count below from going negative. In a 70 s file,
    // 10 s from 65 s gives 5 s, and a start at 80 s leaves nothing to read.
    auto const from = std::min<std::int64_t>(static_cast<std::int64_t>(fromSeconds * kSampleRate), decoder->length());
    if (from > 0 && !decoder->seekNear(from)) {
        ADD_FAILURE() << "cannot seek in " << name;
        return {};
    }
    auto const wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(seconds * kSampleRate), decoder->length() - from));
    StereoBuffer window(wanted);
    std::size_t const done = readInto(*decoder, window, wanted);
    // Trims to what was really read, so an early end leaves no silent tail to distort a
    // measurement.
    window.left.resize(done);
    window.right.resize(done);
    return window;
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
    // Built on the first call and kept, so the returned reference stays valid and the table is
    // walked once for this list.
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
