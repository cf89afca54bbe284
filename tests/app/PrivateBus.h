#pragma once

#include <string>
#include <sys/types.h>

namespace nimbrel::testing {

// A session bus of the test's own: `dbus-daemon --session --nofork`, ended when this goes. No
// test touches the user's own session bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(PrivateBus const&) = delete;
    PrivateBus& operator=(PrivateBus const&) = delete;

    // The daemon's address ("unix:path=..."); empty when it did not start.
    std::string const& address() const { return m_address; }
    // Ends the daemon now (its clients see the bus go away).
    void kill();

private:
    pid_t m_pid { -1 };
    std::string m_address;
};

}
