#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <string>

namespace nimbrel::soundbank::test {

// A stretch of a file of the generated bank, decoded through the app's decoder from `fromSeconds`
// (cheaply: the packets before are skipped, not decoded) for `seconds`, or to the end of the file
// when it is shorter. Fails the calling test when the file cannot be read.
StereoBuffer bankWindow(std::string const& name, double fromSeconds, double seconds);

}
