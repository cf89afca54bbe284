#pragma once

#include <functional>
#include <memory>

namespace nimbrel::platform {

class RunLoop;

// What happened to the sound output our stream plays on, as the sound server tells it.
enum class OutputChange {
    Moved, // the server moved our stream to another output
    OutputRemoved, // the output it played on went away (unplugged, switched off, unloaded)
    PortUnavailable, // the output's active port stopped being available (a headphone jack)
};

// Watches the sound server (PulseAudio, or PipeWire through pipewire-pulse) for changes to the
// output this process plays on. Our stream is the one whose properties carry our process id (SDL
// opens it); the watch learns its output when it appears, then follows the server's events: the
// stream moved, the output removed, the output's active port no longer available.
//
// libpulse runs its own thread; that thread only reads the server's answers and posts what
// happened to the run loop, where the observer runs. With no sound server the watch does nothing
// (start() says so), and the app runs as without it.
class SoundServerWatch {
public:
    using Observer = std::function<void(OutputChange)>;

    // Connects to the default server (never starting one). Null when there is none to talk to.
    static std::unique_ptr<SoundServerWatch> start(RunLoop& loop, Observer observer);
    ~SoundServerWatch();
    SoundServerWatch(SoundServerWatch const&) = delete;
    SoundServerWatch& operator=(SoundServerWatch const&) = delete;

private:
    struct Impl;
    explicit SoundServerWatch(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}
