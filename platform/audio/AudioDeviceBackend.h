#pragma once

#include <string>

#include "platform/audio/AudioOutput.h"
#include "platform/Result.h"

namespace nimbrel::platform {

// A sound device as the device output drives it (SDL2 in the app, a fake in tests). Main thread.
class AudioDeviceBackend {
public:
    virtual ~AudioDeviceBackend() = default;
    // Opens the default device for 48 kHz stereo float and starts pulling frames through `render`
    // on the device's thread.
    virtual Status open(AudioOutput::Render const& render) = 0;
    // Stops pulling; after it returns `render` is not called any more.
    virtual void close() = 0;
    // True when the open device went away (unplugged, sound server gone).
    virtual bool isLost() const = 0;
    // True when a default device might be opened now (cheap; may be optimistic).
    virtual bool mayOpen() const = 0;
    virtual std::string name() const = 0;
};

}
