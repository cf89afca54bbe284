#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nimbrel::testing {

// The built `nimbrel` executable as a child process, its standard output and error merged into
// one pipe.
class Nimbrel {
public:
    // `childStdout`, when given, is the child's standard output instead of the pipe (which then
    // carries its standard error only).
    explicit Nimbrel(std::vector<std::string> arguments, int childStdout = -1)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::string const program = std::string(NIMBREL_BIN_DIR) + "/nimbrel";
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(childStdout >= 0 ? childStdout : fds[1], STDOUT_FILENO);
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_output = fds[0];
    }
    ~Nimbrel()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }
    Nimbrel(Nimbrel const&) = delete;
    Nimbrel& operator=(Nimbrel const&) = delete;

    // Reads until the output contains `text` (true), or ends or stays silent past the deadline
    // (false): a child that hangs fails the test instead of holding it for ever. The deadline is
    // a guard for a loaded machine, not a measurement.
    bool waitForOutput(std::string_view text, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (m_text.find(text) == std::string::npos) {
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready { m_output, POLLIN, 0 };
            int const polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0 || !readSome())
                return false;
        }
        return true;
    }

    void signal(int number) { ::kill(m_pid, number); }
    pid_t pid() const { return m_pid; }

    // Whether the child has not ended (without reaping it).
    bool isRunning() const
    {
        siginfo_t info {};
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // Stops reading: the reader of the child's output has gone (its next write gets EPIPE).
    void closeOutput()
    {
        if (m_output >= 0)
            ::close(m_output);
        m_output = -1;
    }

    // Makes the output pipe two pages small, so that a child writing into it while nobody reads
    // fills it after a few hundred lines.
    bool shrinkOutput() { return ::fcntl(m_output, F_SETPIPE_SZ, 8192) == 8192; }

    // Reads what the child has written so far without waiting for more.
    void readAvailable()
    {
        for (pollfd ready { m_output, POLLIN, 0 }; ::poll(&ready, 1, 0) == 1 && readSome();)
            ready.revents = 0;
    }

    // Reads the rest of the output and returns the exit status (-1 if it did not exit normally).
    int wait()
    {
        while (readSome()) { }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string const& output() const { return m_text; }

private:
    bool readSome()
    {
        char buffer[4096];
        for (;;) {
            ssize_t const got = ::read(m_output, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            m_text.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
    }

    pid_t m_pid { -1 };
    int m_output { -1 };
    bool m_exited { false };
    std::string m_text;
};

}
