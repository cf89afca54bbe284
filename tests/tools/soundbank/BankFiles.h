#pragma once

#include "platform/audio/Decoder.h"
#include "tools/soundbank/dsp/StereoBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::soundbank::test {

// The generated bank, read back through the app's own decoder.
struct BankFile {
    std::string name;
    StereoBuffer frames; // the whole decoded stream
    platform::LoopPoints loop;
    float gain { 1.0f }; // the playback gain tag, linear
};

// Decodes a file of the generated resource directory once per test process; fails the calling
// test (fatally) when it cannot be read.
BankFile const& bankFile(std::string const& name);

// `frames` frames of one pass of a file, `secondsIntoPass` after its loop start, decoded from a
// seek near there alone (the same sound as a decoding from the start, if not bit for bit): a
// measure of a few seconds need not decode a whole bed.
StereoBuffer passWindow(std::string const& name, double secondsIntoPass, std::size_t frames);
// A stretch of a file from `fromSeconds` (the packets before are skipped, not decoded) for
// `seconds`, or to the end of the file when it is shorter. Fails the calling test when the file
// cannot be read.
StereoBuffer bankWindow(std::string const& name, double fromSeconds, double seconds);

// What a looping player plays: `passes` passes, each wrap blended as the loop tags say.
StereoBuffer playedLoop(BankFile const& file, int passes);
// One pass of a loop, unblended (the first pass); the whole file for a one-shot.
StereoBuffer onePass(BankFile const& file);

// A test name from a file name: "summer.m4a" -> "summer".
inline std::string fileTestName(::testing::TestParamInfo<std::string> const& param)
{
    return param.param.substr(0, param.param.find('.'));
}

// From the recordings table, in its order.
std::vector<std::string> const& rainBedNames(); // summer, spring, heavy, forest, intense, rolling
std::vector<std::string> const& loopingNames(); // the twelve looping recordings
std::vector<std::string> const& clapNames(); // thunder.m4a and thunder1..4.m4a

}
