/*
 * Turns media control requests into actions on the app delegate and the settings store, and
 * reports what changed. The requests report nothing themselves: news comes back through observers
 * of the engine's playback and of the stored storm and volume, which pass on real changes alone.
 * Title, artwork and volume are worked out from the settings each time they are read.
 */
#include "app/MediaControls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "app/AppDelegate.h"
#include "app/StormOptions.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace keys = settings::keys;

namespace {

constexpr int stormKinds = 5;

struct StormLook {
    std::string_view title;
    // The weather artwork, named as the kind's weather page.
    std::string_view art;
};

// Kinds 1 to 5.
constexpr std::array<StormLook, stormKinds> looks { {
    { "Summer Storm", "summer" },
    { "Spring Storm", "spring" },
    { "Heavy Storm", "thunder" },
    { "Rolling Storm", "random" },
    { "Custom Storm", "random" },
} };

// Indexing is unchecked, so kind must be 1 to 5; stormKind() keeps it there.
StormLook const& lookOf(int kind)
{
    return looks[static_cast<std::size_t>(kind - 1)];
}

}

// stormKind() and volume() run among the initializers and read m_store, so m_store must stay
// declared before the values they fill.
MediaControls::MediaControls(Environment environment, ChangeObserver changed)
    : m_delegate(environment.delegate)
    , m_store(environment.store)
    , m_resources(std::move(environment.resources))
    , m_changed(std::move(changed))
    , m_playing(m_delegate.isStuffPlaying())
    , m_shownKind(stormKind())
    , m_shownVolume(volume())
{
    m_playback = m_delegate.engine().observePlayback([this](bool playing) {
        if (playing == m_playing)
            return;
        // Updated before the call, since the observer may read isPlaying() at once.
        m_playing = playing;
        m_changed(Property::PlaybackStatus);
    });
    // The store tells every write, also of an unchanged value: only changes go out.
    m_stormObservation = m_store.observe(std::string(keys::currentStorm.name), [this](std::string_view) {
        if (auto const kind = stormKind(); kind != m_shownKind) {
            m_shownKind = kind;
            m_changed(Property::Metadata);
        }
    });
    m_volumeObservation = m_store.observe(std::string(keys::rainVolume.name), [this](std::string_view) {
        if (auto const now = volume(); now != m_shownVolume) {
            m_shownVolume = now;
            m_changed(Property::Volume);
        }
    });
}

void MediaControls::play()
{
    if (m_playing)
        return;
    // The play button starts the kind on the selector without storing it again.
    m_delegate.playPresetStorm(stormKind());
}

void MediaControls::stop()
{
    if (!m_playing)
        return;
    m_delegate.stopAll();
    if (settings::read(m_store, keys::timerInOperation) || settings::read(m_store, keys::sleepTiming) != 0)
        m_delegate.killTimer();
}

void MediaControls::playPause()
{
    if (m_playing)
        stop();
    else
        play();
}

void MediaControls::next()
{
    // Kind 2 gives 3, and 5 gives 5 % 5 + 1 = 1.
    pick(stormKind() % stormKinds + 1);
}

void MediaControls::previous()
{
    // Adding stormKinds keeps the sum from going negative: kind 1 gives 4 % 5 + 1 = 5, kind 3
    // gives 6 % 5 + 1 = 2.
    pick((stormKind() + stormKinds - 2) % stormKinds + 1);
}

void MediaControls::pick(int kind)
{
    pickStorm(m_delegate, m_store, kind);
}

int MediaControls::stormKind() const
{
    auto const stored = settings::read(m_store, keys::currentStorm);
    return stored >= 1 && stored <= stormKinds ? static_cast<int>(stored) : 1;
}

std::string MediaControls::title() const
{
    return std::string(lookOf(stormKind()).title);
}

std::string MediaControls::artUrl() const
{
    auto const file = m_resources / "art" / (std::string(lookOf(stormKind()).art) + ".svg");
    std::error_code error;
    // With an error code, a failed lookup counts as missing instead of throwing. The path is made
    // absolute because a file URL cannot hold a relative one.
    return std::filesystem::is_regular_file(file, error) ? fileUrl(std::filesystem::absolute(file, error)) : "";
}

double MediaControls::volume() const
{
    return std::clamp(static_cast<double>(settings::read(m_store, keys::rainVolume)) / 100.0, 0.0, 1.0);
}

void MediaControls::setVolume(double fraction)
{
    // std::clamp lets NaN through, so it is refused before it can be stored.
    if (!std::isfinite(fraction))
        return;
    settings::write(m_store, keys::rainVolume, static_cast<float>(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

std::string fileUrl(std::filesystem::path const& path)
{
    static constexpr std::string_view hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Bytes are taken unsigned so that c >> 4 stays 0 to 15 as an index; a space becomes %20.
    for (unsigned char const c : path.string()) {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0xF];
        }
    }
    return url;
}

}
