/*
 * Turns tone, noise and loop descriptions into ffmpeg argument strings, which makeFixture hashes
 * into a file name and runs unless that file is already there. Whatever alters an argument string,
 * even the number format, therefore leads to a new file. Decoding and the damaged copies bypass
 * this cache and write their output again on each call. A failed command throws, while a source
 * without the expected box is reported as a test failure.
 */
#include "AudioFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace nimbrel::test {

namespace {

void run(std::string const& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A name that changes with the arguments, so an edited fixture is made again.
std::filesystem::path cachedName(std::string const& name, std::string const& arguments)
{
    std::filesystem::path const given(name);
    char hash[32];
    // The hash goes between stem and extension because ffmpeg picks the container from the
    // extension.
    std::snprintf(hash, sizeof hash, "-%016zx", std::hash<std::string> {}(arguments));
    return given.stem().string() + hash + given.extension().string();
}

// Made under a temporary name and renamed into place, so test programs running side by side
// never see half a file.
std::filesystem::path makeOnce(std::filesystem::path const& path, std::string const& commandForTarget)
{
    if (std::filesystem::exists(path))
        return path;
    auto temporary = path;
    // The process id keeps parallel programs off each other's temporary file, and the extension
    // stays last for ffmpeg's choice of format.
    temporary.replace_filename(path.stem().string() + ".tmp" + std::to_string(getpid()) + path.extension().string());
    // Throws on failure, so the rename is not reached and the next call tries again.
    run(commandForTarget + " '" + temporary.string() + "'");
    std::filesystem::rename(temporary, path);
    return path;
}

}

std::filesystem::path fixtureDirectory()
{
    static std::filesystem::path const directory = [] {
        auto path = std::filesystem::path(NIMBREL_BIN_DIR) / ".." / "test-fixtures" / "audio";
        // canonical needs an existing path, so the directories are made first.
        std::filesystem::create_directories(path);
        return std::filesystem::canonical(path);
    }();
    return directory;
}

std::filesystem::path makeFixture(std::string const& name, std::string const& arguments)
{
    return makeOnce(fixtureDirectory() / cachedName(name, arguments),
        "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments);
}

std::filesystem::path toneFixture(
    std::string const& name, std::string const& codecArguments, std::int64_t frames, double frequency, double amplitude)
{
    std::string const a = number(amplitude), f = number(frequency);
    // aevalsrc takes one expression per channel, split by '|', and has no end of its own; atrim
    // cuts it at the exact frame.
    return makeFixture(name,
        "-f lavfi -i \"aevalsrc=" + a + "*sin(2*PI*" + f + "*t)|" + a + "*cos(2*PI*" + f
            + "*t):s=48000:c=stereo\" -af atrim=end_sample=" + std::to_string(frames) + " " + codecArguments);
}

std::filesystem::path noiseFixture(
    std::string const& name, std::string const& codecArguments, std::int64_t frames, double amplitude, int seed)
{
    return makeFixture(name,
        "-f lavfi -i \"anoisesrc=sample_rate=48000:amplitude=" + number(amplitude) + ":seed=" + std::to_string(seed)
            + "\" -af \"atrim=end_sample=" + std::to_string(frames) + ",aformat=channel_layouts=stereo\" -ac 2 "
            + codecArguments);
}

std::filesystem::path loopFixture(std::string const& name, std::string const& codecArguments,
    std::string const& periodicSource, std::int64_t k, std::int64_t n, std::int64_t crossfade)
{
    // One cut from a periodic source gives all three parts. With k = 100 and n = 1000 the file has
    // 1200 frames and the loop is 100 to 1099; frames 0 to 99 equal 1000 to 1099, the loop's end,
    // and 1100 to 1199 equal 100 to 199, its start. The MP4 muxer drops unknown tag names without
    // use_metadata_tags.
    return makeFixture(name,
        "-f lavfi -i \"" + periodicSource + "\" -af atrim=end_sample=" + std::to_string(2 * k + n) + " "
            + codecArguments + " -movflags use_metadata_tags -metadata nimbrel_loop_start=" + std::to_string(k)
            + " -metadata nimbrel_loop_length=" + std::to_string(n)
            + " -metadata nimbrel_loop_crossfade=" + std::to_string(crossfade));
}

std::vector<float> decodeWithTool(std::filesystem::path const& file)
{
    auto raw = fixtureDirectory() / (file.filename().string() + ".f32");
    run("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + file.string() + "' -f f32le -ac 2 -ar 48000 '"
        + raw.string() + "'");
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> samples(std::filesystem::file_size(raw) / sizeof(float));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
}

namespace {

std::string readBytes(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(std::filesystem::path const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}

void truncatedCopy(std::filesystem::path const& source, std::filesystem::path const& copy, std::size_t keptBytes)
{
    writeBytes(copy, readBytes(source).substr(0, keptBytes));
}

void scratchedCopy(std::filesystem::path const& source, std::filesystem::path const& copy, std::size_t bytes)
{
    std::string file = readBytes(source);
    // Top-level boxes: 32-bit big-endian size (type included), 4-character type.
    std::size_t at = 0;
    while (at + 8 <= file.size()) {
        // Through unsigned char, or bytes from 0x80 up would sign-extend and spoil the size.
        auto const byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(file[i])); };
        std::size_t const size = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (file.compare(at + 4, 4, "mdat") == 0) {
            // Centres the scratch in the payload after the 8-byte header: at = 40, size = 1008 and
            // bytes = 100 give 48 + 500 - 50 = 498.
            std::size_t const middle = at + 8 + (size - 8) / 2 - bytes / 2;
            // A fixed seed makes the same damage in each run.
            std::mt19937 random(7);
            for (std::size_t i = 0; i < bytes; ++i)
                file[middle + i] = static_cast<char>(random() & 0xff);
            writeBytes(copy, file);
            return;
        }
        // A size below 8 cannot cover its own header, and 0 would keep the loop in place forever.
        if (size < 8)
            break;
        at += size;
    }
    ADD_FAILURE() << source << " has no mdat box to scratch";
}

}
