#pragma once

#include "platform/Result.h"
#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/dsp/SynthRandom.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::soundbank {

// Loop lengths: multiples of 1024 frames (AAC blocks) made of small primes (the FFT).
// Mood pads hold no single events: 96 s (4,608,000 frames), longer than the 90 s after which a
// repeat could be noticed. Rain beds carry drips and rhythms a listener could learn: 240 s.
// Elements (birdsong above all) run 256 s, so that against a bed each of their calls moves on
// by 16 s from one pass of the bed to the next instead of coming back at the same moment.
constexpr std::size_t kLoopFrames = 4'608'000;
constexpr std::size_t kBedLoopFrames = 11'520'000;
constexpr std::size_t kElementLoopFrames = 12'288'000;

enum class Role { RainBed, Element, Pad, Clap };

// One recording of the bank: its file name, what it is, and how to make it.
struct RecordingRecipe {
    std::string fileName;
    Role role;
    bool loops;
    double targetLufs; // integrated loudness of a loop; loudest momentary window of a clap as played
    // (its gain tag included)
    std::uint64_t seedSalt;
    std::function<StereoBuffer(SynthRandom&)> synthesise;
    double costHint; // rough relative cost, to start the slow ones first
    bool nearClap { false }; // a clap close enough to crack
};

// The recordings of the bank, in the order the app lists them.
std::vector<RecordingRecipe> const& soundBankRecipes();

// Synthesises, masters and writes one recording into `directory`. A failure names what went
// wrong.
platform::Status generateRecording(
    RecordingRecipe const& recipe, std::filesystem::path const& directory, std::uint64_t seed);

// Synthesises and masters one recording in memory (the loop itself for a loop), with the gain
// tag a clap's file carries (0 dB for the others).
struct RenderedRecording {
    StereoBuffer sound;
    double gainDb { 0.0 };
};
RenderedRecording renderRecording(RecordingRecipe const& recipe, std::uint64_t seed);

}
