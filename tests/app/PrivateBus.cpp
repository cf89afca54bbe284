#include "app/PrivateBus.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel::testing {

PrivateBus::PrivateBus()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        // Its complaints about limits it may not raise are no concern of the tests.
        if (int const null = ::open("/dev/null", O_WRONLY); null >= 0)
            ::dup2(null, STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    // The daemon prints its address, one line, once it listens; nothing (end of file) when it
    // cannot start.
    char c = 0;
    for (;;) {
        ssize_t const got = ::read(fds[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        m_address += c;
    }
    ::close(fds[0]);
}

PrivateBus::~PrivateBus()
{
    kill();
}

void PrivateBus::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}
