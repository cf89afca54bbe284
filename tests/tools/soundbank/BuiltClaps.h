#pragma once

#include "platform/audio/ClapBuild.h"
#include "platform/random/Random.h"
#include "tools/soundbank/dsp/StereoBuffer.h"

#include <cstddef>

namespace nimbrel::soundbank::test {

// Claps as the thunder schedule assembles them from the bank's clap recordings.

// The bank's clap recordings as the engine hands them to the clap builder (clapNames() order).
platform::ClapPool bankPool();
// A clap drawn on clap recording `body` (an index into clapNames()).
platform::ClapBuild drawBankClap(platform::Random& random, std::size_t body);
// The first `seconds` of a built clap as the decode worker streams it (all of it when shorter).
StereoBuffer renderClap(platform::ClapBuild build, double seconds);

}
