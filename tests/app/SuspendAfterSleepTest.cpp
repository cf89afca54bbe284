#include "app/SuspendAfterSleep.h"

#include <gtest/gtest.h>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <vector>

#include "app/PrivateBus.h"
#include "engine/StormFixtures.h"
#include "platform/bus/SystemSuspend.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;

// logind's Manager as far as Suspend goes, on the test's private bus, answering on a thread of
// its own; it remembers each call's "interactive" argument.
class StandInLogin {
public:
    explicit StandInLogin(std::string const& address)
        : m_connection(sdbus::createSessionBusConnectionWithAddress(address))
    {
        m_connection->requestName("org.freedesktop.login1");
        m_object = sdbus::createObject(*m_connection, "/org/freedesktop/login1");
        m_object->registerMethod("Suspend")
            .onInterface("org.freedesktop.login1.Manager")
            .implementedAs([this](bool interactive) {
                std::lock_guard lock(m_mutex);
                m_calls.push_back(interactive);
            });
        m_object->finishRegistration();
        m_connection->enterEventLoopAsync();
    }
    ~StandInLogin() { m_connection->leaveEventLoop(); }

    std::vector<bool> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    std::unique_ptr<sdbus::IConnection> m_connection;
    std::unique_ptr<sdbus::IObject> m_object;
    mutable std::mutex m_mutex;
    std::vector<bool> m_calls;
};

struct Night {
    explicit Night(std::string busAddress)
        : address(std::move(busAddress))
        , suspend(
              e.storm(), e.store, [this] { return platform::requestSystemSuspend(address); },
              [this](std::string const& line) { told.push_back(line); })
    {
        e.launch();
        e.pick(3);
    }
    void arm(std::int64_t seconds)
    {
        e.store.setBool(true, keys::timerInOperation);
        e.store.setInteger(seconds, keys::sleepTiming);
        e->startThisTimer();
    }

    std::string address;
    Engine e;
    std::vector<std::string> told;
    SuspendAfterSleep suspend;
};

// With "then suspend" on, logind is asked once, not interactively, when the storm the timer
// stopped has faded out; not before, and not again.
TEST(SuspendAfterSleep, LogindIsAskedOnceAfterTheStopHasFaded)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    StandInLogin login(bus.address());
    Night night(bus.address());
    night.e->setSleepFadeMinutes(1);
    night.e->setSleepThenSuspend(true);
    night.arm(60);
    night.e.advanceTo(63.4);
    EXPECT_TRUE(login.calls().empty());
    night.e.advanceTo(63.5);
    EXPECT_EQ(login.calls(), std::vector<bool> { false });
    EXPECT_FALSE(night.e->isStuffPlaying());
    night.e.advanceTo(300);
    EXPECT_EQ(login.calls().size(), 1u);
    EXPECT_TRUE(night.told.empty());

    // Off: the timer stops the storm and nothing more.
    night.e->setSleepThenSuspend(false);
    night.e.pick(1);
    night.arm(10);
    night.e.advanceTo(400);
    EXPECT_EQ(login.calls().size(), 1u);
}

// No logind on the bus: one line in the log and on the page, and the app goes on.
TEST(SuspendAfterSleep, WithoutLogindOneLineAndTheAppRunsOn)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    Night night(bus.address());
    night.e->setSleepThenSuspend(true);
    LogCapture log;
    night.arm(5);
    night.e.advanceTo(20);
    ASSERT_EQ(night.told.size(), 1u);
    EXPECT_EQ(night.told[0].rfind("The computer could not be suspended (", 0), 0u) << night.told[0];
    int lines = 0;
    for (auto const& line : log.lines())
        lines += line.rfind("The computer could not be suspended", 0) == 0;
    EXPECT_EQ(lines, 1);
    night.e.pick(2);
    night.e.advance(4);
    EXPECT_TRUE(night.e->isStuffPlaying());
}

}
}
