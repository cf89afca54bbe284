/*
 * Checks the session's active flag and the life of an interruption observer, which lasts as long
 * as the Subscription returned for it, even when that is destroyed inside the callback.
 */
#include "platform/audio/AudioSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace nimbrel::platform;

namespace {

TEST(AudioSession, KeepsTheConfigurationTheEngineGivesIt)
{
    AudioSession session;
    EXPECT_FALSE(session.isActive());
    EXPECT_TRUE(session.setActive(false));
    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.isActive());
}

TEST(AudioSession, InterruptionsReachObserversUntilTheirRegistrationGoes)
{
    AudioSession session;
    std::vector<int> first, second;
    auto keep = session.addInterruptionObserver([&](int type) { first.push_back(type); });
    // An optional lets the test end this registration between the two posts, so the observer sees
    // 1 (began) but not 0 (ended).
    std::optional<Subscription> dropped = session.addInterruptionObserver([&](int type) { second.push_back(type); });
    session.postInterruption(AudioSessionInterruptionTypeBegan);
    dropped.reset();
    session.postInterruption(AudioSessionInterruptionTypeEnded);
    EXPECT_EQ(first, (std::vector<int> { 1, 0 }));
    EXPECT_EQ(second, (std::vector<int> { 1 }));
}

TEST(AudioSession, AnObserverMayRemoveItselfDuringANotification)
{
    AudioSession session;
    int calls = 0, laterCalls = 0;
    // Declared before the registration so the callback can capture it; laterCalls reaching 2 shows
    // the removal skips no later observer.
    std::optional<Subscription> self;
    self = session.addInterruptionObserver([&](int) {
        ++calls;
        self.reset();
    });
    auto later = session.addInterruptionObserver([&](int) { ++laterCalls; });
    session.postInterruption(1);
    session.postInterruption(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(laterCalls, 2);
}

}
