/*
 * Turns refused requests into log lines, holding back quick repeats of a reason and counting them.
 * refused() writes or holds back the line and keeps a count timer going; the timer and flush()
 * both end in logCounts(), which reports and zeroes the counts.
 */
#include "platform/web/RefusalLog.h"

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel::web {

RefusalLog::RefusalLog(platform::RunLoop& loop)
    : m_loop(loop)
{
}

RefusalLog::~RefusalLog()
{
    flush();
}

void RefusalLog::refused(std::string const& reason, std::string const& line)
{
    double const now = m_loop.now();
    auto [it, first] = m_reasons.try_emplace(reason);
    Reason& entry = it->second;
    ++entry.counted;
    if (!m_countTimer.isValid()) {
        // Common: a drag on the page holds default-mode timers back, and refusals do not wait.
        m_countTimer = m_loop.scheduleTimer(
            refusalCountInterval, false, [this](platform::Timer&) { logCounts("in the last minute"); },
            platform::RunLoopMode::Common);
    }
    // After a line at 10.0, a refusal at 10.4 is held back and one at 11.0 is logged with "(and 1
    // more ...)", because lastLogged stays 10.0 meanwhile. `first` lets a new reason through
    // whatever the clock says.
    if (!first && now - entry.lastLogged < refusalLogInterval) {
        ++entry.heldBack;
        ++entry.heldBackCounted;
        return;
    }
    std::string text = line;
    if (entry.heldBack > 0)
        text += " (and " + std::to_string(entry.heldBack) + " more refused for the same reason before it)";
    platform::log(text);
    entry.lastLogged = now;
    entry.heldBack = 0;
}

void RefusalLog::flush()
{
    m_countTimer.invalidate();
    logCounts("since the last count");
}

void RefusalLog::logCounts(char const* period)
{
    for (auto& [reason, entry] : m_reasons) {
        if (entry.heldBackCounted > 0) {
            platform::log("web: " + std::to_string(entry.counted) + " requests refused " + period + ": " + reason);
        }
        entry.counted = 0;
        entry.heldBackCounted = 0;
    }
}

}
