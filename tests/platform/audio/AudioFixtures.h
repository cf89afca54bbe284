#pragma once

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace nimbrel::test {

// Small recordings the audio tests make for themselves with the ffmpeg command-line tool. They are
// kept in the build tree (test-fixtures/audio) under their name plus a hash of the arguments, so
// each is made once, and made again when its arguments change.
std::filesystem::path fixtureDirectory();

// Runs `ffmpeg <arguments> <file>` unless the file exists; returns its path.
std::filesystem::path makeFixture(std::string const& name, std::string const& arguments);

// Codec arguments for the three fixture kinds (gapless m4a uses a 48 kHz movie time scale).
inline std::string const aacArguments = "-c:a aac -b:a 192k -movie_timescale 48000";
inline std::string const alacArguments = "-c:a alac -movie_timescale 48000";
inline std::string const wavArguments = "-c:a pcm_s16le";

// A stereo tone of `frames` frames at 48 kHz: left sin, right cos of the same frequency.
std::filesystem::path toneFixture(std::string const& name, std::string const& codecArguments, std::int64_t frames,
    double frequency, double amplitude = 0.5);
// Stereo white noise of `frames` frames.
std::filesystem::path noiseFixture(std::string const& name, std::string const& codecArguments, std::int64_t frames,
    double amplitude = 0.3, int seed = 1);
// A file laid out for looping: [last k frames of the loop | loop of n frames | first k frames], with
// the loop tags. `source` is an ffmpeg lavfi source that is periodic over n frames.
std::filesystem::path loopFixture(std::string const& name, std::string const& codecArguments,
    std::string const& periodicSource, std::int64_t k, std::int64_t n, std::int64_t crossfade);

// Damage of the kinds a disk or a botched copy gives: the file's first `keptBytes` only, or
// `bytes` random bytes written over the middle of its audio data (an MP4's "mdat" box).
void truncatedCopy(std::filesystem::path const& source, std::filesystem::path const& copy, std::size_t keptBytes);
void scratchedCopy(std::filesystem::path const& source, std::filesystem::path const& copy, std::size_t bytes);

// The whole file decoded by the ffmpeg tool as 48 kHz interleaved stereo float, padding included.
std::vector<float> decodeWithTool(std::filesystem::path const& file);

}
