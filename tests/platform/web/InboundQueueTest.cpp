#include "platform/web/InboundQueue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nimbrel::web {
namespace {

using Texts = std::vector<std::string>;

Texts passThrough(Texts const& arriving)
{
    InboundQueue queue;
    for (auto const& text : arriving)
        EXPECT_NE(queue.push(text), InboundQueue::Admission::Full);
    Texts handled;
    while (auto message = queue.pop())
        handled.push_back(message->text);
    EXPECT_EQ(queue.bytes(), 0u);
    return handled;
}

std::string value(int view, double value)
{
    return R"({"type":"valueChanged","view":)" + std::to_string(view) + R"(,"value":)" + std::to_string(value) + "}";
}
std::string date(int view, double date)
{
    return R"({"type":"datePicked","view":)" + std::to_string(view) + R"(,"date":)" + std::to_string(date) + "}";
}
std::string event(char const* type, int view)
{
    return std::string(R"({"type":")") + type + R"(","view":)" + std::to_string(view) + "}";
}

// A value change waiting for the app is replaced by a newer one of the same view and kind (moved
// to the end, where the newer one arrived); anything else keeps its place.
TEST(InboundQueue, ANewerValueOfAViewReplacesTheOneStillWaiting)
{
    struct Case {
        char const* what;
        Texts arriving;
        Texts handled;
    };
    std::vector<Case> const cases {
        { "one slider dragged", { value(7, 0.1), value(7, 0.2), value(7, 0.3) }, { value(7, 0.3) } },
        { "two sliders", { value(7, 0.1), value(8, 0.5), value(7, 0.2) }, { value(8, 0.5), value(7, 0.2) } },
        { "a tap elsewhere in between", { value(7, 0.1), event("tap", 9), value(7, 0.2) },
            { event("tap", 9), value(7, 0.2) } },
        { "the drag ended in between", { value(7, 0.1), event("trackingEnded", 7), value(7, 0.2) },
            { value(7, 0.1), event("trackingEnded", 7), value(7, 0.2) } },
        { "dates picked", { date(3, 100), date(3, 200) }, { date(3, 200) } },
        { "a value and a date of one view", { value(3, 1), date(3, 200) }, { value(3, 1), date(3, 200) } },
        { "taps are never merged", { event("tap", 9), event("tap", 9) }, { event("tap", 9), event("tap", 9) } },
        { "not JSON, or no integer view",
            { "{\"type\":\"valueChanged\"", R"({"type":"valueChanged","view":"7"})",
                R"({"type":"valueChanged","view":"7"})" },
            { "{\"type\":\"valueChanged\"", R"({"type":"valueChanged","view":"7"})",
                R"({"type":"valueChanged","view":"7"})" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(passThrough(c.arriving), c.handled) << c.what;
}

// Two thousand value changes of one slider hold one message; messages that cannot replace each
// other fill the queue to its limits, and nothing more is taken.
TEST(InboundQueue, HoldsOneMessagePerViewUnderAFloodAndStopsAtItsLimits)
{
    InboundQueue queue;
    for (int i = 0; i <= 2'000; ++i)
        queue.push(value(7, i / 2'000.0));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.pop()->text, value(7, 1.0));

    std::size_t taken = 0;
    while (queue.push(R"({"type":"ping","id":1})") != InboundQueue::Admission::Full)
        ++taken;
    EXPECT_EQ(taken, InboundQueue::maximumMessages);
    EXPECT_EQ(queue.push(value(7, 0.5)), InboundQueue::Admission::Full);

    InboundQueue large;
    std::string const big(60 * 1024, 'x'); // not JSON: the hub will refuse it, but it is held
    taken = 0;
    while (large.push(big) != InboundQueue::Admission::Full)
        ++taken;
    EXPECT_EQ(taken, InboundQueue::maximumBytes / big.size());
    EXPECT_LE(large.bytes(), InboundQueue::maximumBytes);
}

}
}
