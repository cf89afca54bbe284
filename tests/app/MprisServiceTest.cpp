// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <gmock/gmock.h>
#include <map>
#include <optional>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>
#include <vector>

#include "../platform/store/StoreFixture.h"
#include "app/MediaControls.h"
#include "app/MprisClient.h"
#include "app/MprisService.h"
#include "app/PrivateBus.h"
#include "engine/StormFixtures.h"
#include "platform/bus/SessionBus.h"
#include "platform/runloop/MainLoopDriver.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace keys = settings::keys;

constexpr char const* player = mprisPlayer;
constexpr char const* properties = busProperties;
using PropertyMap = std::map<std::string, sdbus::Variant>;

// The app's side (the engine on the manual clock, its run loop driven from the io_context as
// in the app, the service) and a client's side (its own connection on the same io_context,
// asking asynchronously so that both sides turn on this one thread) on a private bus.
class MprisServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        std::filesystem::create_directories(art.path() / "art");
        platform::testing::writeFile(art.path() / "art" / "thunder.svg", "<svg/>");
        engine.launch();
        auto started = MprisService::start(environment());
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        auto connected = platform::SessionBus::connect(io, bus.address());
        ASSERT_TRUE(connected) << connected.error();
        client = std::move(*connected);
        proxy = sdbus::createProxy(client->connection(), MprisService::busName, MprisService::objectPath);
        proxy->uponSignal("PropertiesChanged")
            .onInterface(properties)
            .call([this](std::string const& interface, PropertyMap const& changed, std::vector<std::string> const&) {
                if (interface == player)
                    signalled.push_back(changed);
            });
        proxy->finishRegistration();
    }

    MprisService::Environment environment()
    {
        return { .io = io,
            .loop = engine.loop,
            .delegate = *engine,
            .store = engine.store,
            .resources = art.path(),
            .busAddress = bus.address(),
            .quit = [this] { quitAsked = true; } };
    }

    template <typename Predicate> bool runUntil(Predicate done) { return testing::runUntil(io, done); }

    // Calls a Player method and waits for its reply; the error name, empty on success.
    std::string call(std::string const& method)
    {
        std::optional<std::string> outcome;
        proxy->callMethodAsync(method).onInterface(player).uponReplyInvoke(
            [&](sdbus::Error const* error) { outcome = error ? error->getName() : ""; });
        EXPECT_TRUE(runUntil([&] { return outcome.has_value(); })) << method;
        return outcome.value_or("no reply");
    }

    sdbus::Variant get(std::string const& name)
    {
        std::optional<sdbus::Variant> value;
        proxy->callMethodAsync("Get")
            .onInterface(properties)
            .withArguments(std::string(player), name)
            .uponReplyInvoke([&](sdbus::Error const* error, sdbus::Variant const& got) {
                value = error ? sdbus::Variant(std::string("error: ") + error->getName()) : got;
            });
        EXPECT_TRUE(runUntil([&] { return value.has_value(); })) << name;
        return value.value_or(sdbus::Variant());
    }

    void set(std::string const& name, sdbus::Variant const& value)
    {
        EXPECT_TRUE(setPlayerProperty(io, *proxy, name, value)) << name;
    }

    std::string status() { return get("PlaybackStatus").get<std::string>(); }
    std::string title() { return get("Metadata").get<PropertyMap>().at("xesam:title").get<std::string>(); }

    // The values of one property in the signals received so far, in order.
    template <typename T> std::vector<T> signalledValues(std::string const& name) const
    {
        std::vector<T> values;
        for (auto const& changed : signalled)
            if (auto found = changed.find(name); found != changed.end())
                values.push_back(found->second.get<T>());
        return values;
    }

    std::size_t signalCount(std::string const& name) const
    {
        return static_cast<std::size_t>(std::count_if(
            signalled.begin(), signalled.end(), [&](PropertyMap const& changed) { return changed.contains(name); }));
    }

    // Waits until `count` signals have carried `name` (the service sends each right after the
    // change).
    void awaitSignals(std::string const& name, std::size_t count)
    {
        EXPECT_TRUE(runUntil([&] { return signalCount(name) >= count; })) << name;
    }

    PrivateBus bus;
    platform::testing::TemporaryDirectory art;
    Engine engine;
    boost::asio::io_context io;
    platform::MainLoopDriver driver { io, engine.loop };
    std::unique_ptr<MprisService> service;
    std::unique_ptr<platform::SessionBus> client;
    std::unique_ptr<sdbus::IProxy> proxy;
    std::vector<PropertyMap> signalled;
    bool quitAsked { false };
};

TEST_F(MprisServiceTest, PlayPauseStartsTheSelectorsStormAndStopsItAsThePlayButton)
{
    EXPECT_EQ(status(), "Stopped");
    EXPECT_EQ(title(), "Summer Storm"); // nothing picked yet: the selector shows Summer

    EXPECT_EQ(call("PlayPause"), "");
    EXPECT_EQ(status(), "Playing");
    EXPECT_TRUE(engine->player(PlayerSlot::rainPlayer1).isPlaying());
    // Starting does not store the kind; only the selector does.
    EXPECT_FALSE(engine.store.hasKey(keys::currentStorm));
    EXPECT_EQ(call("Play"), ""); // already playing: nothing happens
    awaitSignals("PlaybackStatus", 1);

    engine.pick(3);
    settings::write(engine.store, keys::timerInOperation, true);
    settings::write(engine.store, keys::sleepTiming, std::int64_t { 600 });
    engine->startThisTimer();
    EXPECT_EQ(call("PlayPause"), "");
    EXPECT_EQ(status(), "Stopped");
    // The play button's stop: the storm fades out and the sleep timer is cancelled.
    auto const& countdown = engine.storm().sleepTimer().stopAudioTimer();
    EXPECT_TRUE(!countdown || !countdown->isValid());
    EXPECT_FALSE(settings::read(engine.store, keys::timerInOperation));
    engine.advance(3.5); // the standard fade, then the delayed stop
    EXPECT_FALSE(engine->player(PlayerSlot::rainPlayer3).isPlaying());

    EXPECT_EQ(call("Play"), "");
    EXPECT_TRUE(engine->player(PlayerSlot::rainPlayer3).isPlaying());
    EXPECT_EQ(call("Pause"), "");
    EXPECT_EQ(call("Stop"), ""); // already stopped
    awaitSignals("PlaybackStatus", 4);
    EXPECT_THAT(
        signalledValues<std::string>("PlaybackStatus"), ElementsAre("Playing", "Stopped", "Playing", "Stopped"));
}

TEST_F(MprisServiceTest, NextAndPreviousPickTheNeighbouringStormAndNameIt)
{
    struct Step {
        char const* method;
        std::int64_t kind;
        char const* title;
    };
    // After Custom comes Summer again, and before Summer, Custom.
    for (auto const& step : { Step { "Next", 2, "Spring Storm" }, Step { "Next", 3, "Heavy Storm" },
             Step { "Previous", 2, "Spring Storm" }, Step { "Previous", 1, "Summer Storm" },
             Step { "Previous", 5, "Custom Storm" }, Step { "Previous", 4, "Rolling Storm" },
             Step { "Next", 5, "Custom Storm" }, Step { "Next", 1, "Summer Storm" } }) {
        EXPECT_EQ(call(step.method), "");
        EXPECT_EQ(engine.store.integerForKey(keys::currentStorm), step.kind) << step.method;
        EXPECT_EQ(title(), step.title);
    }
    EXPECT_EQ(status(), "Playing");
    awaitSignals("Metadata", 8);
    // Changing storms while one plays is no stop: one Playing, never a Stopped.
    EXPECT_THAT(signalledValues<std::string>("PlaybackStatus"), ElementsAre("Playing"));

    engine.pick(3);
    auto const metadata = get("Metadata").get<PropertyMap>();
    EXPECT_EQ(metadata.at("xesam:title").get<std::string>(), "Heavy Storm");
    EXPECT_EQ(std::string(metadata.at("mpris:trackid").get<sdbus::ObjectPath>()), "/org/nimbrel/storm/3");
    EXPECT_EQ(metadata.at("mpris:artUrl").get<std::string>(), fileUrl(art.path() / "art" / "thunder.svg"));
    // No artwork file for Summer in this folder: no art rather than a broken link.
    engine.pick(1);
    EXPECT_FALSE(get("Metadata").get<PropertyMap>().contains("mpris:artUrl"));
}

TEST_F(MprisServiceTest, TheSleepTimerEndingTheStormTurnsItStopped)
{
    EXPECT_EQ(call("Next"), "");
    EXPECT_EQ(status(), "Playing");
    settings::write(engine.store, keys::timerInOperation, true);
    settings::write(engine.store, keys::sleepTiming, std::int64_t { 60 });
    engine->startThisTimer();

    engine.advance(59.9);
    EXPECT_EQ(status(), "Playing");
    engine.advance(0.1);
    EXPECT_EQ(status(), "Stopped");
    awaitSignals("PlaybackStatus", 2);
    EXPECT_THAT(signalledValues<std::string>("PlaybackStatus"), ElementsAre("Playing", "Stopped"));
}

TEST_F(MprisServiceTest, VolumeIsTheRainVolume)
{
    EXPECT_DOUBLE_EQ(get("Volume").get<double>(), 0.9); // the first-run 90
    set("Volume", sdbus::Variant(0.5));
    EXPECT_FLOAT_EQ(settings::read(engine.store, keys::rainVolume), 50.0f);
    // Out of range is clamped; not a number is ignored.
    set("Volume", sdbus::Variant(1.7));
    EXPECT_FLOAT_EQ(settings::read(engine.store, keys::rainVolume), 100.0f);
    set("Volume", sdbus::Variant(-0.2));
    EXPECT_FLOAT_EQ(settings::read(engine.store, keys::rainVolume), 0.0f);
    set("Volume", sdbus::Variant(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FLOAT_EQ(settings::read(engine.store, keys::rainVolume), 0.0f);
    // The volume slider's writes reach the bus too; rewriting the same value sends nothing.
    settings::write(engine.store, keys::rainVolume, 30.0f);
    settings::write(engine.store, keys::rainVolume, 30.0f);
    awaitSignals("Volume", 4);
    io.poll(); // a fifth would have arrived by now
    EXPECT_THAT(signalledValues<double>("Volume"), ElementsAre(0.5, 1.0, 0.0, ::testing::DoubleNear(0.3, 1e-6)));
}

TEST_F(MprisServiceTest, TheApplicationDescribesItselfAndRefusesWhatItCannotDo)
{
    std::optional<PropertyMap> all;
    proxy->callMethodAsync("GetAll")
        .onInterface(properties)
        .withArguments(std::string("org.mpris.MediaPlayer2"))
        .uponReplyInvoke([&](sdbus::Error const*, PropertyMap const& got) { all = got; });
    ASSERT_TRUE(runUntil([&] { return all.has_value(); }));
    EXPECT_EQ(all->at("Identity").get<std::string>(), "Nimbrel");
    EXPECT_EQ(all->at("DesktopEntry").get<std::string>(), "nimbrel");
    EXPECT_TRUE(all->at("CanQuit").get<bool>());
    EXPECT_FALSE(get("CanSeek").get<bool>());
    EXPECT_TRUE(get("CanGoNext").get<bool>());

    std::optional<std::string> opened;
    proxy->callMethodAsync("OpenUri")
        .onInterface(player)
        .withArguments(std::string("file:///etc/passwd"))
        .uponReplyInvoke([&](sdbus::Error const* error) { opened = error ? error->getName() : ""; });
    ASSERT_TRUE(runUntil([&] { return opened.has_value(); }));
    EXPECT_THAT(*opened, HasSubstr("NotSupported"));

    bool quitReplied = false;
    proxy->callMethodAsync("Quit").onInterface("org.mpris.MediaPlayer2").uponReplyInvoke([&](sdbus::Error const*) {
        quitReplied = true;
    });
    ASSERT_TRUE(runUntil([&] { return quitReplied; }));
    EXPECT_TRUE(quitAsked);
}

TEST_F(MprisServiceTest, ASecondAppTakesAnInstanceName)
{
    auto second = MprisService::start(environment());
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ((*second)->name(), std::string(MprisService::busName) + ".instance" + std::to_string(::getpid()));
}

TEST_F(MprisServiceTest, TheBusGoingAwayLeavesTheAppRunning)
{
    LogCapture log;
    bus.kill();
    ASSERT_TRUE(runUntil([&] { return log.lines().size() >= 2; })); // the service's and the client's
    EXPECT_THAT(log.lines().front(), HasSubstr("session bus connection ended"));
    engine.pick(2); // the change has nowhere to go and is dropped
    engine.advance(3);
    EXPECT_TRUE(engine->player(PlayerSlot::rainPlayer2).isPlaying());
    io.poll();
}

TEST(MediaControlsStart, WithoutASessionBusOneLineAndNothingElse)
{
    // The session bus named as the desktop names it. (An explicit address that fails is not
    // used: the bus library leaks its half-made connection then.)
    ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nimbrel-test-bus");
    Engine engine;
    engine.launch();
    boost::asio::io_context io;
    MprisService::Environment const environment {
        .io = io, .loop = engine.loop, .delegate = *engine, .store = engine.store, .resources = {}
    };
    for (bool const wanted : { true, false }) {
        LogCapture log;
        EXPECT_FALSE(startMediaControls({ .mpris = wanted }, environment));
        if (wanted)
            EXPECT_THAT(log.lines(), ElementsAre(HasSubstr("Media controls off: no session bus")));
        else
            EXPECT_TRUE(log.lines().empty()); // --no-mpris: not even tried
    }
}

TEST(MediaControlsUrl, ArtPathsBecomeFileUrls)
{
    EXPECT_EQ(
        fileUrl("/usr/share/nimbrel/resources/art/thunder.svg"), "file:///usr/share/nimbrel/resources/art/thunder.svg");
    EXPECT_EQ(fileUrl("/home/a b/ré%#?.svg"), "file:///home/a%20b/r%C3%A9%25%23%3F.svg");
}

}
}
