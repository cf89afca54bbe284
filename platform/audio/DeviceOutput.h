#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioDeviceBackend.h"
#include "platform/audio/AudioOutput.h"
#include "platform/Result.h"

namespace nimbrel::platform {

class AudioSession;
class NullOutput;
class RunLoop;
class Timer;

// The sound device, watched once a second from a run-loop timer (in every mode). When the device
// is lost while open, the null output takes over (so players keep moving), the session posts an
// interruption that began (1), and the output tries to reopen a default device every second;
// once one opens, the session posts that the interruption ended (0). Main thread.
class DeviceOutput final : public AudioOutput {
public:
    static constexpr double watchInterval = 1.0;

    // Fails, with the backend's reason, when no device can be opened now.
    static Result<std::unique_ptr<DeviceOutput>> open(
        RunLoop& loop, AudioSession& session, std::unique_ptr<AudioDeviceBackend> backend, Render render);
    ~DeviceOutput() override;
    std::string description() const override;

    // What the watch timer runs; tests call it directly.
    void check();
    bool isLost() const { return m_lost; }

private:
    DeviceOutput(AudioSession& session, std::unique_ptr<AudioDeviceBackend> backend, Render render);

    AudioSession& m_session;
    std::unique_ptr<AudioDeviceBackend> m_backend;
    Render m_render;
    bool m_lost { false };
    std::unique_ptr<NullOutput> m_standIn;
    std::shared_ptr<Timer> m_watch;
};

}
