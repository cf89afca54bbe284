#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/StormEngine.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel {

class AppDelegate;

// What the desktop's media controls (media keys, the lock screen, a media panel) can do with
// the app, as the main screen's own controls do it: play and stop as the play button, next and
// previous as the storm selector, the volume as the rain volume slider. It knows nothing of the
// bus that carries the requests (MprisService).
//
// The playing state follows the engine, whoever started or stopped the storm (the screen, a
// media key, the sleep timer), so every control shows the same thing. Main thread only.
class MediaControls {
public:
    enum class Property { PlaybackStatus, Metadata, Volume };
    using ChangeObserver = std::function<void(Property)>;

    struct Environment {
        AppDelegate& delegate;
        platform::SettingsStore& store;
        // The resource directory: the storms' artwork is under art/.
        std::filesystem::path resources;
    };

    MediaControls(Environment environment, ChangeObserver changed);
    MediaControls(MediaControls const&) = delete;
    MediaControls& operator=(MediaControls const&) = delete;

    // As the play button: start the storm kind shown on the selector, or stop everything (with
    // the standard fade) and cancel a pending sleep timer. Play while playing and stop while
    // stopped do nothing.
    void play();
    void stop();
    void playPause();
    // As picking the neighbouring kind on the storm selector (after Custom comes Summer): the
    // picked storm starts and is remembered.
    void next();
    void previous();

    bool isPlaying() const { return m_playing; }
    // The kind the selector shows: the stored one, Summer when none is stored yet.
    int stormKind() const;
    // "Heavy Storm" and so on.
    std::string title() const;
    // A file URL of the kind's weather artwork; empty when the file is missing.
    std::string artUrl() const;

    // The rain volume as a fraction (0 to 1); setting it clamps to that range.
    double volume() const;
    void setVolume(double fraction);

private:
    void pick(int kind);

    AppDelegate& m_delegate;
    platform::SettingsStore& m_store;
    std::filesystem::path m_resources;
    ChangeObserver m_changed;
    bool m_playing { false };
    // What the controls were last told, so that a rewrite of the same value tells nothing.
    int m_shownKind { 1 };
    double m_shownVolume { 0 };
    platform::Subscription m_playback;
    platform::Subscription m_stormObservation;
    platform::Subscription m_volumeObservation;
};

// A file URL for a local path, with the bytes a URL cannot hold percent-encoded.
std::string fileUrl(std::filesystem::path const& path);

}
