#pragma once

#include <cstdint>

#include "platform/audio/AudioDeviceBackend.h"

namespace nimbrel::platform {

// The default sound device through SDL2's audio subsystem alone (no video, no window): 48 kHz
// stereo float, 2048-frame blocks (43 ms: a soundscape needs no lower latency, and fewer
// wake-ups cost less); SDL converts if the device wants another format.
class SdlDeviceBackend final : public AudioDeviceBackend {
public:
    SdlDeviceBackend();
    ~SdlDeviceBackend() override;

    Status open(AudioOutput::Render const& render) override;
    void close() override;
    bool isLost() const override;
    bool mayOpen() const override;
    std::string name() const override;

private:
    static void callback(void* self, std::uint8_t* stream, int length);

    bool m_initialised { false };
    std::uint32_t m_device { 0 };
    AudioOutput::Render m_render;
};

}
