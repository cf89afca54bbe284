/*
 * Stops a playing storm when its sound output changes, unless the settings say to follow. The
 * playback callback keeps m_playing current and clears the pause and its line once playing starts
 * again; outputChanged reads both flags to decide whether to stop, reword the notice or do
 * nothing.
 */
#include "app/OutputChangeGuard.h"

#include "platform/log/Log.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

using platform::OutputChange;

OutputChangeGuard::OutputChangeGuard(StormEngine& engine, platform::SettingsStore& store, Tell tell)
    : m_engine(engine)
    , m_store(store)
    , m_tell(std::move(tell))
    , m_playback(engine.observePlayback([this](bool playing) {
        m_playing = playing;
        if (playing && m_paused) {
            m_paused = false;
            if (m_tell)
                m_tell({});
        }
    }))
{
}

std::string OutputChangeGuard::noticeFor(OutputChange change)
{
    return change == OutputChange::Moved ? "Paused: the sound output changed"
                                         : "Paused: the headphones were disconnected";
}

void OutputChangeGuard::outputChanged(OutputChange change)
{
    // Checked before m_playing, because the guard's own stop may already have turned that false
    // and the better wording would then be dropped.
    if (m_paused) {
        // The same change told again in other words (a move, then the removal behind it).
        if (change != OutputChange::Moved && m_tell)
            m_tell(noticeFor(change));
        return;
    }
    if (!m_playing)
        return;
    if (!settings::pausesOnOutputChange(m_store)) {
        platform::log("The sound output changed; the storm plays on there (outputChangePolicy is follow)");
        return;
    }
    m_engine.stopAllQuickly(silenceSeconds);
    m_paused = true;
    std::string const notice = noticeFor(change);
    platform::log(notice);
    if (m_tell)
        m_tell(notice);
}

}
