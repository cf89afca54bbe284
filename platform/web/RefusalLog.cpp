#include "platform/web/RefusalLog.h"

#include "platform/log/Log.h"

namespace nimbrel::web {

void RefusalLog::refused(std::string const& reason, std::string const& line, double now)
{
    auto [it, first] = m_reasons.try_emplace(reason);
    Reason& entry = it->second;
    if (!first && now - entry.lastLogged < refusalLogInterval) {
        ++entry.heldBack;
        return;
    }
    std::string text = line;
    if (entry.heldBack > 0)
        text += " (and " + std::to_string(entry.heldBack) + " more refused for the same reason before it)";
    platform::log(text);
    entry.lastLogged = now;
    entry.heldBack = 0;
}

}
