// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <vector>

#include "InProcessCommand.h"
#include "NimbrelProcess.h"
#include "PageSession.h"
#include "app/MprisService.h"
#include "app/PrivateBus.h"
#include "engine/StormFixtures.h"

namespace nimbrel::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A child process whose standard output (and error) we read: the sound server, a recorder.
class Child {
public:
    // Leaves m_pid and m_output at -1 when the pipe cannot be made, so the destructor does nothing
    // and readUntil only runs into its timeout.
    Child(std::vector<std::string> arguments, std::vector<std::pair<std::string, std::string>> environment = {})
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        // The pointers lead into `arguments`, which was taken by value and stays alive until the
        // exec; execvp finds the end of the list by the null pointer.
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            for (auto const& [name, value] : environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            ::dup2(fds[1], STDOUT_FILENO);
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // With the parent's own write end closed, a child that exits or cannot be executed shows
        // up as end of file, so readUntil fails at once instead of waiting out its timeout.
        m_output = fds[0];
    }
    ~Child()
    {
        // The test matters: kill with -1 would signal every process the user may signal. Waiting
        // after the signal leaves no zombie and makes sure the process is gone before its owner
        // continues.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }
    // A copy would signal the same process and close the same descriptor a second time.
    Child(Child const&) = delete;
    Child& operator=(Child const&) = delete;

    // Reads until `enough` says so of what came, or the deadline (a guard, not a measurement).
    template <typename Enough> bool readUntil(Enough enough, std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        // One deadline covers the whole call, so a child that keeps writing a little at a time
        // cannot extend it.
        auto const deadline = Clock::now() + timeout;
        // `enough` sees everything gathered since the start, not just the newest piece, and is
        // asked before the first read: output that has already come satisfies it without waiting.
        while (!enough(m_bytes)) {
            // Rounded up, because a remaining 0.4 ms would otherwise become 0 and end the wait
            // early.
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd ready { m_output, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[65536];
            ssize_t const got = ::read(m_output, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    // Reads what has come so far without waiting.
    void drain()
    {
        char buffer[65536];
        // A zero timeout makes poll report only what is there now. A closed pipe also counts as
        // ready, and the read of 0 bytes then ends the loop.
        for (pollfd ready { m_output, POLLIN, 0 }; ::poll(&ready, 1, 0) == 1; ready.revents = 0) {
            ssize_t const got = ::read(m_output, buffer, sizeof buffer);
            if (got <= 0)
                return;
            m_bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Room for a few seconds of a recording between reads.
    void widenPipe() { ::fcntl(m_output, F_SETPIPE_SZ, 1 << 20); }
    std::string const& bytes() const { return m_bytes; }

private:
    pid_t m_pid { -1 };
    int m_output { -1 };
    std::string m_bytes;
};

// A PulseAudio server of the test's own, on a private socket, with two null outputs:
// "headphones" (the default) and "speakers".
class SoundServer {
public:
    SoundServer()
        : m_dir(scratchPath("sound-server"))
    {
        // The daemon gets its own runtime and home directories, which keeps its state apart from
        // that of the user's sound server.
        fs::create_directories(m_dir / "run");
        fs::create_directories(m_dir / "home");
        m_address = "unix:" + (m_dir / "native").string();
        m_daemon = std::make_unique<Child>(
            std::vector<std::string> { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                "--log-level=info", "--log-target=stderr", "-L",
                "module-native-protocol-unix auth-anonymous=1 socket=" + (m_dir / "native").string(), "-L",
                "module-null-sink sink_name=headphones", "-L", "module-null-sink sink_name=speakers" },
            std::vector<std::pair<std::string, std::string>> {
                { "XDG_RUNTIME_DIR", (m_dir / "run").string() }, { "HOME", (m_dir / "home").string() } });
        // This line is logged at info level on standard error, hence the daemon's log options and
        // Child's joining of both streams. A missing pulseaudio ends the pipe and leaves m_ready
        // false.
        m_ready = m_daemon->readUntil(
            [](std::string const& text) { return text.find("Daemon startup complete.") != std::string::npos; });
    }
    bool ready() const { return m_ready; }
    std::string const& address() const { return m_address; }
    std::string log() const { return m_daemon->bytes(); }

    // pactl's output (PULSE_SERVER is set by the test).
    static std::string pactl(std::string const& arguments)
    {
        // Errors are merged into the text by 2>&1, and the exit status is dropped, so callers can
        // judge a command only by its output.
        std::string output;
        if (FILE* pipe = ::popen(("pactl " + arguments + " 2>&1").c_str(), "r")) {
            std::array<char, 4096> buffer {};
            while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
                output.append(buffer.data(), got);
            ::pclose(pipe);
        }
        return output;
    }

private:
    fs::path m_dir;
    std::string m_address;
    std::unique_ptr<Child> m_daemon;
    bool m_ready { false };
};

std::string mprisStatus(std::string const& busAddress)
{
    // The proxy holds a reference to this connection; declared second, it is destroyed first. A
    // call that fails on the bus throws, which fails the test.
    auto connection = sdbus::createSessionBusConnectionWithAddress(busAddress);
    auto proxy = sdbus::createProxy(*connection, MprisService::busName, MprisService::objectPath);
    return proxy->getProperty("PlaybackStatus").onInterface("org.mpris.MediaPlayer2.Player").get<std::string>();
}

// The peak, in dBFS, of the interleaved float frames [from, to) seconds of a recording.
double peakDb(std::string const& recording, double from, double to)
{
    auto const* samples = reinterpret_cast<float const*>(recording.data());
    std::size_t const count = recording.size() / sizeof(float);
    // Seconds are cut to whole frames before the doubling for two channels, so a window starts on
    // a left sample: 1.5 s is frame 72000, index 144000. Both ends are clamped to the recording.
    auto const begin = std::min(count, static_cast<std::size_t>(std::max(0.0, from) * 48000) * 2);
    auto const end = std::min(count, static_cast<std::size_t>(std::max(0.0, to) * 48000) * 2);
    float peak = 0;
    for (std::size_t i = begin; i < end; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    // The floor avoids the logarithm of zero: silence reads as 20 * log10(1e-9) = -180 dB. So does
    // an empty window, which is why the recording must reach the window's end before a silence
    // check means anything.
    return 20 * std::log10(std::max(peak, 1e-9f));
}

// MoveStream reroutes the app's stream while both sinks stay; UnloadHeadphones removes the very
// sink it plays on.
enum class Change { MoveStream, UnloadHeadphones };

struct Case {
    char const* name;
    Change change;
    bool follow;
    // Looked for in both the app's output and the page's notice. Null in the following case, which
    // leaves the loop body before using it.
    char const* notice;
};

// The storm plays on "headphones"; the output changes under it. With the default policy, within
// half a second nothing more of it reaches "speakers", the app says it stopped (its engine, the
// media controls, the page's notice); with "follow" it plays on there.
TEST(OutputChange, ALostOrReplacedOutputPausesTheStormUnlessFollowing)
{
    // One server serves all three cases, so each has to put back what the one before it changed.
    SoundServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    ScopedEnvironment pulse("PULSE_SERVER", server.address());
    ScopedEnvironment driver("SDL_AUDIODRIVER", "pulseaudio");
    for (auto const& c : { Case { "moved", Change::MoveStream, false, "Paused: the sound output changed" },
             Case { "unplugged", Change::UnloadHeadphones, false, "Paused: the headphones were disconnected" },
             Case { "moved, following", Change::MoveStream, true, nullptr } }) {
        SCOPED_TRACE(c.name);
        // The "unplugged" case removes this sink, and the case after it needs it again.
        if (SoundServer::pactl("list short sinks").find("headphones") == std::string::npos)
            SoundServer::pactl("load-module module-null-sink sink_name=headphones");
        // Set anew each time, since losing the headphones can leave the speakers as the default,
        // and the storm would then start on the wrong sink.
        SoundServer::pactl("set-default-sink headphones");
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty());
        ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
        auto const data = scratchPath(std::string("output-change-") + (c.follow ? "follow" : "pause"));
        auto const port = freeLoopbackPort();
        std::vector<std::string> arguments { "run", "--verbose", "--data-dir", data.string(), "--port",
            std::to_string(port), "--storm", "heavy", "--resources", FixtureBank::directory().string() };
        if (c.follow)
            arguments.insert(arguments.end(), { "--on-output-change", "follow" });
        // The recorder starts beside the app (both take a moment to get going); the speakers are
        // silent until the change.
        Child recorder({ "parec", "-d", "speakers.monitor", "--format=float32le", "--rate=48000", "--channels=2",
            "--latency-msec=20" });
        // The recording runs at 48000 * 2 * 4 = 384000 bytes a second, so 1 MiB holds about 2.7 s.
        // Nobody reads while the pactl commands run, and a full pipe would stall the recorder.
        recorder.widenPipe();
        Nimbrel app(arguments);
        ASSERT_TRUE(app.waitForOutput("; watching it")) << app.output();
        ASSERT_TRUE(app.waitForOutput("Media controls on the session bus")) << app.output();
        // The recorder's first bytes: it is listening.
        ASSERT_TRUE(recorder.readUntil([](std::string const& bytes) { return !bytes.empty(); }));
        // Empties the backlog, so that the byte count stands for the moment just before the
        // change.
        recorder.drain();
        if (c.change == Change::MoveStream) {
            // The first field, up to the tab, is the stream's index. The recorder is a source
            // output and does not appear in this list.
            auto const inputs = SoundServer::pactl("list short sink-inputs");
            ASSERT_FALSE(inputs.empty());
            SoundServer::pactl("move-sink-input " + inputs.substr(0, inputs.find('\t')) + " speakers");
        } else {
            auto const modules = SoundServer::pactl("list short modules");
            // Steps back from the sink's argument to the start of its line, where the module's
            // index stands. From "1\tmodule-null-sink\tsink_name=headphones" the text up to the
            // first tab gives "1". With no newline before it, the line is the first and starts at
            // 0.
            auto const line = modules.rfind('\n', modules.find("sink_name=headphones"));
            auto const start = line == std::string::npos ? 0 : line + 1;
            SoundServer::pactl("unload-module " + modules.substr(start, modules.find('\t', start) - start));
        }
        // Time is counted in recorded bytes: 768000 bytes are 2.0 s. Nothing was read since the
        // drain, so the time pactl took counts towards the app's half second.
        double const changedAt = static_cast<double>(recorder.bytes().size()) / (48000 * 2 * sizeof(float));
        double const enough = changedAt + 1.2;
        ASSERT_TRUE(recorder.readUntil([enough](std::string const& bytes) {
            return static_cast<double>(bytes.size()) >= enough * 48000 * 2 * sizeof(float);
        }));
        auto const& recording = recorder.bytes();
        if (c.follow) {
            // -40 dBFS is an amplitude of 0.01; the silence limit of -60 below is 0.001. The
            // window starts later here, leaving the stream 0.7 s to settle on the speakers.
            EXPECT_GT(peakDb(recording, changedAt + 0.7, enough), -40.0) << "the rain plays on, on the speakers";
            EXPECT_EQ(mprisStatus(bus.address()), "Playing");
            continue;
        }
        EXPECT_LT(peakDb(recording, changedAt + 0.5, enough), -60.0);
        // Waiting for the notice first means the app has reacted before the bus and the page are
        // asked.
        ASSERT_TRUE(app.waitForOutput(c.notice)) << app.output();
        EXPECT_EQ(mprisStatus(bus.address()), "Stopped");
        // This page connects after the change and reads nothing but the snapshot, so the notice
        // has to be kept for late pages too.
        PageSession page(port);
        ASSERT_TRUE(page.connected());
        EXPECT_NE(page.notice().find(c.notice), std::string::npos) << page.notice();
    }
}

}
}
