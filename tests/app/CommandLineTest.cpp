/*
 * Runs the built program as a child process and judges it from outside, by its exit status, its
 * output, the files it leaves and its answers on the session bus. Commands that end by themselves
 * are simply waited for. A running app is first waited on until it prints "is running", then used,
 * stopped with a signal, and waited for again before its final output and saved settings are read.
 * Each run of the app has its own temporary data folder, so no settings carry over.
 */
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <gmock/gmock.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../platform/store/StoreFixture.h"
#include "app/NimbrelProcess.h"
#include "app/PrivateBus.h"
#include "engine/StormFixtures.h"

namespace nimbrel::testing {

using ::testing::HasSubstr;
using ::testing::Not;

// The option gives the same answer with and without the run command, and the comparison is exact,
// so no other output may come with it.
TEST(CommandLine, VersionPrintsTheNameAndVersion)
{
    for (auto const& arguments : std::vector<std::vector<std::string>> { { "--version" }, { "run", "--version" } }) {
        Nimbrel nimbrel(arguments);
        EXPECT_EQ(nimbrel.wait(), 0);
        EXPECT_EQ(nimbrel.output(), std::string("nimbrel ") + NIMBREL_VERSION + "\n");
    }
}

TEST(CommandLine, HelpListsTheCommandsAndRunsOptions)
{
    Nimbrel top({ "--help" });
    EXPECT_EQ(top.wait(), 0);
    EXPECT_THAT(top.output(), HasSubstr("run"));

    Nimbrel run({ "run", "--help" });
    EXPECT_EQ(run.wait(), 0);
    EXPECT_THAT(run.output(), HasSubstr("--data-dir"));
}

// One refused command line and the argument its message has to mention.
struct BadArguments {
    std::vector<std::string> arguments;
    std::string named; // what the error message must name
};

class CommandLineErrorTest : public ::testing::TestWithParam<BadArguments> { };

// "run --data-dir /dev/null" -> "RunDataDirDevNull"; an empty argument is "Empty".
std::string testName(std::vector<std::string> const& arguments)
{
    std::string name;
    for (auto const& argument : arguments) {
        if (argument.empty())
            name += "Empty";
        // Reset for each argument, so every one starts with a capital and the words stay readable
        // once joined: "--port", "70000" gives "Port70000". The test framework accepts only
        // letters, digits and underscores here, and names must be unique within the suite.
        bool startOfWord = true;
        for (char c : argument) {
            // The casts matter: the character functions are undefined for negative values, which a
            // plain char may hold.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                startOfWord = true;
                continue;
            }
            name += startOfWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            startOfWord = false;
        }
    }
    return name;
}

TEST_P(CommandLineErrorTest, NamesTheBadArgumentAndExitsWithTwo)
{
    Nimbrel nimbrel(GetParam().arguments);
    // Status 2 marks a bad command line, distinct from the 0 of a clean stop.
    EXPECT_EQ(nimbrel.wait(), 2);
    EXPECT_THAT(nimbrel.output(), HasSubstr(GetParam().named));
    EXPECT_THAT(nimbrel.output(), Not(HasSubstr("is running"))); // nothing started
}

// The values fail for different reasons: unknown options, a stray word, a missing or empty value,
// a path that exists but is no directory, and a port above 65535. Several are given without the
// run command, which must make no difference.
INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineErrorTest,
    ::testing::Values(BadArguments { { "--no-such-option" }, "--no-such-option" },
        BadArguments { { "run", "--no-such-option" }, "--no-such-option" }, BadArguments { { "stray" }, "stray" },
        BadArguments { { "run", "--data-dir" }, "--data-dir" }, BadArguments { { "--data-dir", "" }, "--data-dir" },
        BadArguments { { "run", "--data-dir", "/dev/null" }, "--data-dir" },
        BadArguments { { "--listen", "example.org" }, "--listen" }, BadArguments { { "--port", "70000" }, "--port" },
        BadArguments { { "--storm", "blizzard" }, "--storm" },
        // Beyond the timer panel's reach: the next start would turn such a timer off.
        BadArguments { { "run", "--sleep", "25h" }, "--sleep" }),
    [](auto const& param) { return testName(param.param.arguments); });

TEST(CommandLine, RunKeepsGoingUntilTerminatedThenWritesAndExitsCleanly)
{
    // Both ways of stopping must end in the same orderly exit, each tried on a fresh folder.
    for (int stopSignal : { SIGTERM, SIGINT }) {
        platform::testing::TemporaryDirectory directory;
        // Port 0 lets the system choose a free port, so parallel runs do not collide. The page
        // address is therefore checked only as far as the colon.
        Nimbrel nimbrel({ "--data-dir", directory.path().string(), "--port", "0" });

        // The signal must wait for this line: sent earlier, it could arrive before the app handles
        // it and end the process outright.
        ASSERT_TRUE(nimbrel.waitForOutput("is running")) << nimbrel.output();
        EXPECT_THAT(nimbrel.output(), HasSubstr("Nimbrel's page: http://127.0.0.1:"));
        EXPECT_THAT(nimbrel.output(), HasSubstr((directory.path() / "settings.json").string()));
        nimbrel.signal(stopSignal);

        EXPECT_EQ(nimbrel.wait(), 0) << nimbrel.output();
        EXPECT_THAT(nimbrel.output(), HasSubstr("stopping"));
    }
}

TEST(CommandLine, RunStartsFromDefaultsBesideACorruptSettingsFile)
{
    platform::testing::TemporaryDirectory directory;
    // JSON cut off after the colon, as an interrupted write might leave it.
    platform::testing::writeFile(directory.path() / "settings.json", "{\"currentStorm\": ");
    Nimbrel nimbrel({ "run", "--data-dir", directory.path().string(), "--port", "0" });

    ASSERT_TRUE(nimbrel.waitForOutput("is running")) << nimbrel.output();
    nimbrel.signal(SIGTERM);

    EXPECT_EQ(nimbrel.wait(), 0) << nimbrel.output();
    EXPECT_THAT(nimbrel.output(), HasSubstr("moved it aside"));
    auto const names = platform::testing::listDirectory(directory.path());
    // The end of the name varies, so the file is found by its prefix. The ASSERT has to come
    // before the iterator is dereferenced.
    auto const corrupt = std::find_if(
        names.begin(), names.end(), [](std::string const& name) { return name.starts_with("settings.json.corrupt-"); });
    ASSERT_NE(corrupt, names.end());
    // Moved, not rewritten: the user's broken file keeps its exact content.
    EXPECT_EQ(platform::testing::readFile(directory.path() / *corrupt), "{\"currentStorm\": ");
}

// What a `busctl --address=ADDRESS ...` command prints (a client of the desktop's own kind).
std::string busctl(std::string const& address, std::string const& arguments)
{
    // The timeout keeps a silent bus from hanging the test, and 2>&1 puts error messages in the
    // result, where they spoil an exact comparison. The address is quoted against the shell, while
    // the arguments are left bare so that the shell splits them into words.
    std::string const command = "timeout 20 busctl --address='" + address + "' " + arguments + " 2>&1";
    std::string output;
    // If the command cannot be started the result is an empty string.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

TEST(CommandLine, RunOffersMediaControlsOnTheSessionBus)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    // Set before the app is started, because a child process takes its environment at launch. The
    // bus must already be up to have an address.
    ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    platform::testing::TemporaryDirectory directory;
    Nimbrel nimbrel({ "--data-dir", directory.path().string(), "--port", "0", "--audio-out", "null", "--resources",
        FixtureBank::directory().string() });
    ASSERT_TRUE(nimbrel.waitForOutput("is running")) << nimbrel.output();
    EXPECT_THAT(nimbrel.output(), HasSubstr("Media controls on the session bus as org.mpris.MediaPlayer2.nimbrel\n"));

    // The trailing space lets each call below append the member's name.
    std::string const object = "org.mpris.MediaPlayer2.nimbrel /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player ";
    // busctl prints a property as its type and value, where s means string.
    EXPECT_EQ(busctl(bus.address(), "get-property " + object + "PlaybackStatus"), "s \"Stopped\"\n");
    // A call without a result prints nothing, so the empty string means it succeeded. Next starts
    // playback from the stopped state, and PlayPause below stops it again.
    EXPECT_EQ(busctl(bus.address(), "call " + object + "Next"), "");
    EXPECT_EQ(busctl(bus.address(), "get-property " + object + "PlaybackStatus"), "s \"Playing\"\n");
    EXPECT_THAT(busctl(bus.address(), "get-property " + object + "Metadata"), HasSubstr("\"Spring Storm\""));
    EXPECT_EQ(busctl(bus.address(), "call " + object + "PlayPause"), "");
    EXPECT_EQ(busctl(bus.address(), "get-property " + object + "PlaybackStatus"), "s \"Stopped\"\n");

    nimbrel.signal(SIGTERM);
    EXPECT_EQ(nimbrel.wait(), 0) << nimbrel.output();
    // The storm picked from the bus is remembered like one picked on the selector.
    EXPECT_THAT(platform::testing::readFile(directory.path() / "settings.json"), HasSubstr("\"currentStorm\": 2"));
}

TEST(CommandLine, RunGoesOnWithoutASessionBusOrWithMediaControlsTurnedOff)
{
    // Points at a socket that does not exist. The first run must say so and carry on; the second
    // must not mention media controls at all.
    ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nimbrel-test-bus");
    for (bool const turnedOff : { false, true }) {
        platform::testing::TemporaryDirectory directory;
        std::vector<std::string> arguments { "--data-dir", directory.path().string(), "--port", "0", "--audio-out",
            "null" };
        if (turnedOff)
            arguments.emplace_back("--no-mpris");
        Nimbrel nimbrel(arguments);
        ASSERT_TRUE(nimbrel.waitForOutput("is running")) << nimbrel.output();
        nimbrel.signal(SIGTERM);
        EXPECT_EQ(nimbrel.wait(), 0) << nimbrel.output();
        auto const& output = nimbrel.output();
        if (turnedOff) {
            EXPECT_THAT(output, Not(HasSubstr("Media controls")));
        } else {
            auto const first = output.find("Media controls off: no session bus");
            EXPECT_NE(first, std::string::npos) << output;
            // Searching again from one past the first match finds a second mention if there is
            // one.
            EXPECT_EQ(output.find("Media controls", first + 1), std::string::npos) << output; // once
        }
    }
}

}
