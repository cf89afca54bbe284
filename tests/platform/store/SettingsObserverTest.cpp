/*
 * Checks when and in what order a settings store calls the observers of a key. A write or removal
 * calls that key's observers before it returns, and the callbacks can read the store, write to it,
 * or add and end observations. An observation lasts as long as its Subscription handle, so the
 * tests keep the handles in local variables. The store in these tests is built without a file, and
 * the calls are collected in a shared list.
 */
#include <memory>
#include <gmock/gmock.h>

#include "platform/store/SettingsStore.h"

namespace nimbrel::platform::testing {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SettingsObserverTest : public ::testing::Test {
protected:
    SettingsStore store;
    std::vector<std::string> calls;
};

TEST_F(SettingsObserverTest, AnObserverSeesTheNewValueBeforeTheWriteReturns)
{
    auto observation = store.observe("rainVolume", [&](std::string_view key) {
        // Reading the value back through the store, not from an argument, shows that it was
        // already stored when the observer ran.
        calls.push_back(std::string(key) + "=" + std::to_string(static_cast<int>(store.floatForKey(key))));
    });

    store.setFloat(40, "rainVolume");
    EXPECT_THAT(calls, ElementsAre("rainVolume=40")); // already, as the write returned

    store.setFloat(40, "rainVolume"); // an equal value notifies too
    // Removal notifies as well, even the second time when the key is already absent; the observer
    // then reads the default, 0.
    store.remove("rainVolume");
    store.remove("rainVolume");
    EXPECT_THAT(calls, ElementsAre("rainVolume=40", "rainVolume=40", "rainVolume=0", "rainVolume=0"));
}

TEST_F(SettingsObserverTest, ObserversAreCalledOnlyForTheirKeyInTheOrderRegistered)
{
    auto first = store.observe("timerInOperation", [&](std::string_view) { calls.push_back("first"); });
    auto other = store.observe("rainVolume", [&](std::string_view) { calls.push_back("other key"); });
    auto second = store.observe("timerInOperation", [&](std::string_view) { calls.push_back("second"); });

    store.setBool(false, "timerInOperation");

    EXPECT_THAT(calls, ElementsAre("first", "second"));
}

TEST_F(SettingsObserverTest, AnEndedObservationIsNotCalledAgain)
{
    auto observation = store.observe("key", [&](std::string_view) { calls.push_back("called"); });
    store.setInteger(1, "key");
    observation.reset();

    store.setInteger(2, "key");

    EXPECT_THAT(calls, ElementsAre("called"));
}

TEST_F(SettingsObserverTest, AnObserverMayEndItsOwnObservationWhileBeingCalled)
{
    // Declared before the observer is made, so that the callback can refer to the handle that owns
    // its own observation.
    Subscription self;
    // The witness lives inside the callback. If ending the observation destroyed the callback
    // while it was running, reading the witness afterwards would touch freed memory.
    self = store.observe("key", [&, witness = std::make_shared<int>(7)](std::string_view) {
        self.reset();
        // Its captures are still alive for the rest of the call.
        calls.push_back("self " + std::to_string(*witness));
    });
    auto next = store.observe("key", [&](std::string_view) { calls.push_back("next"); });

    // This write must still reach "next" although the observer before it drops out during the same
    // notification. The second write finds only "next".
    store.setInteger(1, "key");
    store.setInteger(2, "key");

    EXPECT_THAT(calls, ElementsAre("self 7", "next", "next"));
}

TEST_F(SettingsObserverTest, AnObserverMayWriteWhileBeingCalled)
{
    // The engine clears one key while reacting to another; the nested write notifies at once.
    auto timer = store.observe("timerInOperation", [&](std::string_view) {
        calls.push_back("timer");
        if (!store.boolForKey("timerInOperation"))
            store.remove("sleepTiming");
    });
    auto timing = store.observe("sleepTiming",
        [&](std::string_view) { calls.push_back("timing " + std::to_string(store.integerForKey("sleepTiming"))); });
    store.setInteger(60, "sleepTiming");
    // Setting the 60 has already notified "timing 60", which is dropped here so that only the
    // calls of the next write are compared.
    calls.clear();

    // The removal made inside the first callback calls the other key's observer before that
    // callback returns, and the value it reads is already gone.
    store.setBool(false, "timerInOperation");

    EXPECT_THAT(calls, ElementsAre("timer", "timing 0"));
}

TEST_F(SettingsObserverTest, AnObserverRegisteredDuringANotificationWaitsForTheNextWrite)
{
    Subscription late;
    auto registrar = store.observe("key", [&](std::string_view) {
        // The check keeps a later write from registering again, which would replace the handle and
        // end the observation under test.
        if (!late)
            late = store.observe("key", [&](std::string_view) { calls.push_back("late"); });
    });

    store.setInteger(1, "key");
    EXPECT_THAT(calls, IsEmpty());
    store.setInteger(2, "key");
    EXPECT_THAT(calls, ElementsAre("late"));
}

TEST(SettingsObservation, MayOutliveItsStore)
{
    Subscription observation;
    // The token is moved into the callback, so the weak pointer expires exactly when the callback
    // is destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> const observerAlive = token;
    {
        SettingsStore store;
        observation = store.observe("key", [token = std::move(token)](std::string_view) {});
    }
    // The store took its observers with it: the observation owns nothing, so ending it has
    // nothing to reach.
    EXPECT_TRUE(observerAlive.expired());
    observation.reset();
}

}
