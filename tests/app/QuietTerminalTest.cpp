#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "InProcessCommand.h"
#include "engine/StormFixtures.h"

namespace nimbrel::testing {
namespace {

// `nimbrel <arguments>` on a terminal of its own: everything it wrote there, and its status.
struct TerminalRun {
    std::string text;
    int status { -1 };
};

TerminalRun runOnTerminal(std::vector<std::string> arguments)
{
    std::string const program = std::string(NIMBREL_BIN_DIR) + "/nimbrel";
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int terminal = -1;
    pid_t const child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    if (child < 0)
        return run;
    // Until the child's side closes (EIO); the deadline guards a hang on a loaded machine.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready { terminal, POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        ssize_t const got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break;
        run.text.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// On a terminal, a render shows its progress bar, ending its line, and its summary: none of the
// engine's diagnostic lines unless asked with --verbose.
TEST(QuietTerminal, RenderShowsItsProgressAndSummaryOnly)
{
    auto const out = scratchPath("quiet.wav");
    std::vector<std::string> const arguments { "render", "--storm", "heavy", "--duration", "4", "-o", out.string(),
        "--resources", FixtureBank::directory().string() };
    auto const quiet = runOnTerminal(arguments);
    ASSERT_EQ(quiet.status, 0) << quiet.text;
    EXPECT_NE(quiet.text.find("100%\r\n"), std::string::npos) << quiet.text;
    EXPECT_NE(quiet.text.find("4.000 s rendered"), std::string::npos) << quiet.text;
    for (char const* diagnostic : { "int vol = ", "in this loop", "current storm", "Storm value" })
        EXPECT_EQ(quiet.text.find(diagnostic), std::string::npos) << diagnostic << " in:\n" << quiet.text;

    auto verboseArguments = arguments;
    verboseArguments.push_back("--verbose");
    auto const verbose = runOnTerminal(verboseArguments);
    ASSERT_EQ(verbose.status, 0) << verbose.text;
    EXPECT_NE(verbose.text.find("int vol = "), std::string::npos) << verbose.text;
    std::filesystem::remove(out);
}

}
}
