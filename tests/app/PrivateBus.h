#pragma once

#include <cstdlib>
#include <optional>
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

// Sets an environment variable while this lives (for this process and the children it starts).
class ScopedEnvironment {
public:
    ScopedEnvironment(char const* name, std::string const& value)
        : m_name(name)
    {
        if (char const* old = std::getenv(name)) {
            m_wasSet = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnvironment(ScopedEnvironment const&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

private:
    char const* m_name;
    bool m_wasSet { false };
    std::string m_old;
};

}
