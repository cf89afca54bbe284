#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::soundbank {

// Every loop of the bank lasts 96 s: 4,608,000 frames, a multiple of 1024 (AAC blocks) made of
// small primes (the FFT), longer than the 90 s after which a repeat could be noticed.
constexpr std::size_t kLoopFrames = 4'608'000;

enum class Role { RainBed, Element, Pad, Clap };

// One recording of the bank: its file name, what it is, and how to make it.
struct RecordingRecipe {
    std::string fileName;
    Role role;
    bool loops;
    double targetLufs; // integrated loudness of a loop; loudest momentary window of a clap
    std::uint64_t seedSalt;
    std::function<StereoBuffer(SynthRandom&)> synthesise;
    double costHint; // rough relative cost, to start the slow ones first
};

// The eighteen recordings, in the order the app lists them.
std::vector<RecordingRecipe> const& soundBankRecipes();

// Synthesises, masters and writes one recording into `directory`. Returns an error message, or
// nothing on success.
std::optional<std::string> generateRecording(
    RecordingRecipe const& recipe, std::filesystem::path const& directory, std::uint64_t seed);

// Synthesises and masters one recording in memory (the loop itself for a loop).
StereoBuffer renderRecording(RecordingRecipe const& recipe, std::uint64_t seed);

}
