#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/runloop/ScopedTimer.h"

namespace nimbrel::platform {
class RunLoop;
}

namespace nimbrel::web {

// Log lines for refused requests, at most one per second for each reason. Anyone on the LAN can
// send refused requests as fast as the network allows; without a limit they could fill the disk
// through the journal. The refusals held back are counted, and the next line for that reason
// says how many there were.
//
// A burst of thousands (token guesses) would otherwise leave a single line, so while refusals go
// on, each reason's count is also logged once a minute, and what was counted since the last such
// line is logged when the server stops. A minute whose refusals were all logged one by one needs
// no count.
class RefusalLog {
public:
    explicit RefusalLog(platform::RunLoop& loop);
    ~RefusalLog();
    RefusalLog(RefusalLog const&) = delete;
    RefusalLog& operator=(RefusalLog const&) = delete;

    // `line` describes this refusal (already escaped).
    void refused(std::string const& reason, std::string const& line);
    // Logs the counts not yet logged (the server's stop). Later refusals start a new count.
    void flush();

private:
    struct Reason {
        double lastLogged { 0 };
        std::uint64_t heldBack { 0 }; // since the last line for this reason
        std::uint64_t counted { 0 }; // since the last count was logged
        std::uint64_t heldBackCounted { 0 }; // of those, the ones that got no line of their own
    };
    void logCounts(char const* period);

    platform::RunLoop& m_loop;
    platform::ScopedTimer m_countTimer;
    std::map<std::string, Reason> m_reasons; // a handful: the server's fixed refusal reasons
};

inline constexpr double refusalLogInterval = 1.0;
inline constexpr double refusalCountInterval = 60.0;

}
