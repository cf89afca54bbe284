#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/StormEngine.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SoundServerWatch.h"

namespace nimbrel {

// A lost or replaced sound output never moves the storm to other speakers: when the output the
// storm plays on goes away or changes (the sound server's events, or the device lost where there
// is no sound server), a playing storm stops through the engine's ordinary stop, the whole mix
// silent within a quarter of a second, so every screen, the play button and the media controls
// show it stopped; one line goes to the log and the page. It never resumes by itself. With
// "outputChangePolicy" set to "follow" the storm plays on and only the log says so.
// Main thread.
class OutputChangeGuard {
public:
    // How quickly the mix goes silent: with the sound server's own buffering this keeps the rain
    // off the new output from half a second after the change.
    static constexpr double silenceSeconds = 0.25;

    // Shows a line on the page (empty: clears it).
    using Tell = std::function<void(std::string const&)>;

    OutputChangeGuard(StormEngine& engine, platform::SettingsStore& store, Tell tell);

    // What happened to the output (the watch's and the session's events come here).
    void outputChanged(platform::OutputChange change);

    // The notice for a change.
    static std::string noticeFor(platform::OutputChange change);

private:
    StormEngine& m_engine;
    platform::SettingsStore& m_store;
    Tell m_tell;
    bool m_playing { false };
    // Paused by an output change and not started since: a later event about the same change only
    // words the notice better.
    bool m_paused { false };
    platform::Subscription m_playback;
};

}
