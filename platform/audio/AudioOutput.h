#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace nimbrel::platform {

// Where rendered frames go: a thin shell that pulls 48 kHz stereo float blocks from the mixer on
// its own thread. The render function must not block (on a device it runs in the sound server's
// callback).
class AudioOutput {
public:
    using Render = std::function<void(float* interleaved, std::size_t frames)>;

    virtual ~AudioOutput() = default;
    // A short description for the log and the screen.
    virtual std::string description() const = 0;
};

}
