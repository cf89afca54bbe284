/*
 * Plays through SDL's default output device: SDL calls back on its own thread for each buffer, and
 * the callback passes that buffer to the render function given to open. The constructor starts the
 * audio subsystem, without which open fails. The destructor closes the device before it releases
 * the subsystem.
 */
#include "platform/audio/SdlDeviceBackend.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include "platform/audio/AudioSystem.h"

namespace nimbrel::platform {

namespace {

void ignoreAlsaMessage(char const*, int, char const*, int, char const*, ...)
{
}

// ALSA prints its own lines to standard error while SDL probes for a device (eight of them on a
// machine without a sound card); we report the outcome in one line instead. SDL uses the same
// loaded library, so the handler set here is the one its calls meet.
void quietAlsa()
{
    // A static initialiser runs once per process, however many backends are made. The library is
    // never unloaded, so the handler stays in force.
    static bool const done = [] {
        if (void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL)) {
            using Handler = void (*)(char const*, int, char const*, int, char const*, ...);
            using SetHandler = int (*)(Handler);
            if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler")))
                set(&ignoreAlsaMessage);
        }
        return true;
    }();
    (void)done;
}

}

SdlDeviceBackend::SdlDeviceBackend()
{
    // Must come before the subsystem starts, since that is when SDL probes ALSA.
    quietAlsa();
    m_initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

SdlDeviceBackend::~SdlDeviceBackend()
{
    close();
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Status SdlDeviceBackend::open(AudioOutput::Render const& render)
{
    if (!m_initialised)
        return Status::failure(std::string("the sound system cannot start: ") + SDL_GetError());
    // Closing first ends the old device's callbacks, so m_render is not replaced while the audio
    // thread is calling it.
    close();
    m_render = render;
    SDL_AudioSpec wanted {};
    wanted.freq = AudioSystem::sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = AudioSystem::channelCount;
    wanted.samples = 2048;
    wanted.callback = &SdlDeviceBackend::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained {};
    // The last 0 allows no format changes: SDL converts for the hardware, and the callback keeps
    // getting the wanted layout.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
        return Status::failure(SDL_GetError());
    // SDL opens devices paused; no callback comes until this.
    SDL_PauseAudioDevice(m_device, 0);
    return Done {};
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
    // SDL gives -1 when it cannot list the devices, which still permits an attempt; only a
    // definite 0 rules it out.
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
    // The length is in bytes: 16384 bytes of stereo float are 2048 frames.
    backend->m_render(reinterpret_cast<float*>(stream),
        static_cast<std::size_t>(length) / (sizeof(float) * AudioSystem::channelCount));
}

}
