/*
 * Makes the benchmark recordings with ffmpeg from seeded noise and returns their paths. Files
 * already in the fixture directory are reused, so only the first run pays for encoding.
 */
#include "BenchRecordings.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace nimbrel::bench {

namespace {

std::filesystem::path make(std::string const& name, std::string const& arguments)
{
    std::filesystem::path directory(NIMBREL_BENCH_FIXTURE_DIR);
    std::filesystem::create_directories(directory);
    auto path = directory / name;
    // Only the name is compared: after a change to the arguments, the old file stays in use until
    // it is deleted.
    if (std::filesystem::exists(path))
        return path;
    // Encoding goes to a name with the process id, and the rename comes last, so an interrupted
    // run leaves no partial file under the final name. The extension stays at the end because
    // ffmpeg picks the container from it.
    auto temporary = directory / ("tmp" + std::to_string(getpid()) + "-" + name);
    std::string command
        = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + temporary.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("cannot make " + path.string());
    std::filesystem::rename(temporary, path);
    return path;
}

constexpr long loopFrames = 1440 * 1024; // 30.72 s
constexpr long headFrames = 4096;

std::string bed(std::string const& source)
{
    // The file holds 1474560 + 2 * 4096 = 1482752 frames: the loop starts at 4096 and ends at
    // 1478656, leaving 4096 frames after it.
    return "-f lavfi -i \"" + source + "\" -af atrim=end_sample=" + std::to_string(loopFrames + 2 * headFrames)
        + " -c:a aac -b:a 192k -movie_timescale 48000 -movflags use_metadata_tags -metadata nimbrel_loop_start="
        + std::to_string(headFrames) + " -metadata nimbrel_loop_length=" + std::to_string(loopFrames)
        + " -metadata nimbrel_loop_crossfade=2048";
}

}

BenchRecordings benchRecordings()
{
    BenchRecordings recordings;
    recordings.beds.push_back(make(
        "bed_pink.m4a", bed("anoisesrc=sample_rate=48000:color=pink:amplitude=0.3:seed=1,pan=stereo|c0=c0|c1=0.9*c0")));
    recordings.beds.push_back(make("bed_brown.m4a",
        bed("anoisesrc=sample_rate=48000:color=brown:amplitude=0.4:seed=2,pan=stereo|c0=0.8*c0|c1=c0")));
    recordings.beds.push_back(
        make("bed_white.m4a", bed("anoisesrc=sample_rate=48000:amplitude=0.2:seed=3,pan=stereo|c0=c0|c1=c0")));
    // 288000 samples at 48 kHz are 6 s, and the fade from 0.5 s over 5.5 s ends exactly there.
    recordings.clap = make("clap.m4a",
        "-f lavfi -i \"anoisesrc=sample_rate=48000:color=brown:amplitude=0.6:seed=4,pan=stereo|c0=c0|c1=c0\" -af "
        "\"atrim=end_sample=288000,afade=t=out:st=0.5:d=5.5\" -c:a aac -b:a 192k -movie_timescale 48000");
    return recordings;
}

}
