#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel::platform::testing {

// A run loop on the manual clock that records what fired, and when, as "name@seconds".
class RunLoopTest : public ::testing::Test {
protected:
    ManualClock clock;
    RunLoop loop { clock };
    std::vector<std::string> events;

    void record(std::string const& name) { events.push_back(name + "@" + seconds(clock.now())); }

    Timer::Action recorder(std::string name)
    {
        return [this, name = std::move(name)](Timer&) { record(name); };
    }

    // Whole milliseconds are plenty for the dates these tests use; "1" rather than "1.000".
    static std::string seconds(double time)
    {
        auto text = std::to_string(time);
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        return text;
    }
};

using Events = std::vector<std::string>;

}
