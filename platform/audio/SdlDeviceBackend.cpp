#include "platform/audio/SdlDeviceBackend.h"

#include <SDL2/SDL.h>

#include "platform/audio/AudioSystem.h"

namespace nimbrel::platform {

SdlDeviceBackend::SdlDeviceBackend()
{
    m_initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

SdlDeviceBackend::~SdlDeviceBackend()
{
    close();
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioStatus SdlDeviceBackend::open(AudioOutput::Render const& render)
{
    if (!m_initialised)
        return AudioStatus::failure(std::string("the sound system cannot start: ") + SDL_GetError());
    close();
    m_render = render;
    SDL_AudioSpec wanted {};
    wanted.freq = AudioSystem::sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = AudioSystem::channelCount;
    wanted.samples = 1024;
    wanted.callback = &SdlDeviceBackend::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained {};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
        return AudioStatus::failure(SDL_GetError());
    SDL_PauseAudioDevice(m_device, 0);
    return AudioDone {};
}

void SdlDeviceBackend::close()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
}

bool SdlDeviceBackend::isLost() const
{
    return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
}

bool SdlDeviceBackend::mayOpen() const
{
    return m_initialised && SDL_GetNumAudioDevices(0) != 0;
}

std::string SdlDeviceBackend::name() const
{
    char const* driver = SDL_GetCurrentAudioDriver();
    return std::string("default audio device (") + (driver ? driver : "none") + ")";
}

void SdlDeviceBackend::callback(void* self, std::uint8_t* stream, int length)
{
    auto* backend = static_cast<SdlDeviceBackend*>(self);
    backend->m_render(reinterpret_cast<float*>(stream),
        static_cast<std::size_t>(length) / (sizeof(float) * AudioSystem::channelCount));
}

}
