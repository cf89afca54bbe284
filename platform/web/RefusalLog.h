#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace nimbrel::web {

// Log lines for refused requests, at most one per second for each reason. Anyone on the LAN can
// send refused requests as fast as the network allows; without a limit they could fill the disk
// through the journal. The refusals held back are counted, and the next line for that reason
// says how many there were.
class RefusalLog {
public:
    // `line` describes this refusal (already escaped); `now` is in seconds on any steady clock.
    void refused(std::string const& reason, std::string const& line, double now);

private:
    struct Reason {
        double lastLogged { 0 };
        std::uint64_t heldBack { 0 };
    };
    std::map<std::string, Reason> m_reasons; // a handful: the server's fixed refusal reasons
};

inline constexpr double refusalLogInterval = 1.0;

}
