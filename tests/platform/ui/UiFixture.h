#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiHub.h"

namespace nimbrel::ui::testing {

// A UI on the manual clock: the application, its window and run loop, at time 0.
class UiFixture : public ::testing::Test {
protected:
    platform::ManualClock clock;
    platform::RunLoop loop { clock };
    Application app { loop, NIMBREL_SOURCE_DIR "/tests/platform/ui/data" };

    // Moves time to `time` (absolute), firing everything due on the way.
    void advanceTo(double time) { clock.advance(time - clock.now()); }
};

// A page as the hub sees it: records every commit sent to it.
class RecordingPage {
public:
    explicit RecordingPage(UiHub& hub)
        : m_subscription(hub.subscribe([this](UiHub::CommitText const& m) { messages.push_back(*m); }))
    {
    }
    std::vector<std::string> messages;

private:
    platform::Subscription m_subscription;
};

}
