#include "AudioFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    temporary.replace_filename(path.stem().string() + ".tmp" + std::to_string(getpid()) + path.extension().string());
    run(commandForTarget + " '" + temporary.string() + "'");
    std::filesystem::rename(temporary, path);
    return path;
}

}

std::filesystem::path fixtureDirectory()
{
    static std::filesystem::path const directory = [] {
        auto path = std::filesystem::path(NIMBREL_BIN_DIR) / ".." / "test-fixtures" / "audio";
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

}
