#include "platform/web/PageChannel.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiHub.h"
#include "platform/ui/Window.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nimbrel::web {
namespace {

using nlohmann::json;

// A page as the channel sees it: records what it is sent; closing tells the channel, as the
// socket does.
class RecordingLink final : public PageLink {
public:
    explicit RecordingLink(PageChannel& channel)
        : m_channel(channel)
    {
    }
    void send(std::shared_ptr<std::string const> message) override { sent.push_back(*message); }
    void close() override
    {
        if (closed)
            return;
        closed = true;
        m_channel.pageClosed(*this);
    }
    std::vector<std::string> sent;
    bool closed { false };

private:
    PageChannel& m_channel;
};

// The channel on the manual clock, with its deferred work held until the test runs it: the
// messages that arrive before then are the ones "not yet handled".
class PageChannelTest : public ::testing::Test {
protected:
    PageChannelTest()
    {
        slider->setFrame({ 20, 20, 200, 30 });
        slider->addAction(ui::ControlEvent::ValueChanged, [this](auto&&...) { values.push_back(slider->value()); });
        app.window()->addSubview(slider);
        clock.advance(0); // committed: the page may touch it
    }

    std::shared_ptr<RecordingLink> open()
    {
        auto link = std::make_shared<RecordingLink>(*channel);
        channel->pageOpened(link);
        return link;
    }
    void runDeferred()
    {
        auto work = std::move(deferred);
        deferred.clear();
        for (auto& item : work)
            item();
    }
    std::string value(double value) const
    {
        return json { { "type", "valueChanged" }, { "view", slider->id() }, { "value", value } }.dump();
    }

    platform::ManualClock clock;
    platform::RunLoop loop { clock };
    ui::Application app { loop, NIMBREL_SOURCE_DIR "/tests/platform/ui/data" };
    ui::UiHub hub { app };
    std::vector<std::function<void()>> deferred;
    std::shared_ptr<PageChannel> channel = std::make_shared<PageChannel>(
        hub, loop, [this](std::function<void()> work) { deferred.push_back(std::move(work)); });
    std::shared_ptr<ui::Slider> slider = std::make_shared<ui::Slider>();
    std::vector<double> values; // the slider's ValueChanged actions, as they ran
};

// A page (or a script) sends a slider's value far faster than the app handles them: the values
// not yet handled give way to the newest, which is the one the app ends with.
TEST_F(PageChannelTest, AFloodOfValueChangesIsHandledAsTheNewestValue)
{
    auto page = open();
    channel->pageMessage(*page, json { { "type", "trackingBegan" }, { "view", slider->id() } }.dump());
    for (int i = 1; i <= 2'000; ++i)
        channel->pageMessage(*page, value(i / 2'000.0 * 0.75));
    channel->pageMessage(*page, json { { "type", "trackingEnded" }, { "view", slider->id() } }.dump());
    EXPECT_EQ(deferred.size(), 1u);
    EXPECT_TRUE(values.empty()); // nothing handled before the deferred work runs

    runDeferred();
    EXPECT_EQ(values, (std::vector<double> { 0.75 }));
    EXPECT_EQ(slider->value(), 0.75);
    EXPECT_EQ(loop.mode(), platform::RunLoopMode::Default);
    EXPECT_FALSE(page->closed);

    // Handled messages make room: the next value goes through on its own.
    channel->pageMessage(*page, value(0.25));
    runDeferred();
    EXPECT_EQ(values, (std::vector<double> { 0.75, 0.25 }));
}

// Messages that cannot replace each other, beyond what the queue holds: that page is closed
// (it reconnects from a snapshot) and its waiting messages dropped; other pages go on.
TEST_F(PageChannelTest, APageThatOverfillsItsQueueIsClosedAndOthersGoOn)
{
    auto flooding = open();
    auto other = open();
    for (std::size_t i = 0; i <= InboundQueue::maximumMessages && !flooding->closed; ++i)
        channel->pageMessage(*flooding, R"({"type":"ping","id":1})");
    EXPECT_TRUE(flooding->closed);
    EXPECT_EQ(channel->pageCount(), 1u);
    channel->pageMessage(*other, R"({"type":"ping","id":2})");

    std::size_t const sentBefore = flooding->sent.size();
    runDeferred();
    EXPECT_EQ(flooding->sent.size(), sentBefore) << "a closed page's messages were handled";
    ASSERT_FALSE(other->sent.empty());
    EXPECT_EQ(json::parse(other->sent.back())["type"], "pong");
}

// The drags a page has open are those the hub accepted: closing the page ends them (the run
// loop leaves Tracking), while a drag the hub refused leaves nothing to end.
TEST_F(PageChannelTest, APageClosedMidDragHasTheDragsTheHubAcceptedEnded)
{
    auto page = open();
    auto other = open();
    auto tracking = [&](char const* type, int view) { return json { { "type", type }, { "view", view } }.dump(); };
    channel->pageMessage(*page, tracking("trackingBegan", 9999)); // no such view: refused
    runDeferred();
    EXPECT_EQ(loop.mode(), platform::RunLoopMode::Default);
    channel->pageMessage(*page, tracking("trackingBegan", slider->id()));
    runDeferred();
    EXPECT_EQ(loop.mode(), platform::RunLoopMode::Tracking);
    page->close();
    EXPECT_EQ(loop.mode(), platform::RunLoopMode::Default);
    EXPECT_EQ(channel->pageCount(), 1u);
    EXPECT_FALSE(other->closed);
}

}
}
