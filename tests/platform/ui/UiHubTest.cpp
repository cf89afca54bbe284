/*
 * Drives the hub as a browser page would, with JSON messages in and JSON commits out, and checks
 * both the replies and the state left behind. The fixture joins a hub to the application on a
 * manual clock; a test usually sets the transcript screen as root, subscribes a recording page,
 * sends messages and moves time. Two tests compare the full exchange with recorded files, and
 * another replays commits into a small page model to show that they add up to a later snapshot.
 * The rest cover batching, refusals, drag tracking and requests meant for the page. Where the page
 * is created matters, since it records only what is sent after that point.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Golden.h"
#include "TranscriptScreen.h"
#include "UiFixture.h"
#include "support/LogCapture.h"
#include "platform/ui/ChangeGeneration.h"
#include "platform/ui/UiHub.h"
#include "platform/ui/Window.h"

namespace nimbrel::ui {
namespace {

using nlohmann::json;
using testing::RecordingPage;
using testing::TranscriptScreen;
using testing::UiFixture;

// What a page holds after applying messages the way PROTOCOL.md says: views by id.
class PageModel {
public:
    // A snapshot replaces everything, while a commit is applied as inserted, changed, removed.
    // Insertions go first so that a change in the same commit finds its view; at() throws for an
    // id the page was never given, which fails the test.
    void apply(json const& message)
    {
        if (message["type"] == "snapshot") {
            views.clear();
            for (auto const& view : message["views"])
                views[view["id"].get<int>()] = view;
            app = message["app"];
            return;
        }
        for (auto const& view : message["inserted"])
            views[view["id"].get<int>()] = view;
        for (auto const& change : message["changed"]) {
            auto& props = views.at(change["id"].get<int>())["props"];
            // Properties merge key by key, so those a commit does not mention keep their earlier
            // values.
            for (auto const& [key, value] : change["props"].items())
                props[key] = value;
        }
        for (auto const& id : message["removed"])
            views.erase(id.get<int>());
        // A commit may leave out "app", and the last one then stands. When present it replaces the
        // whole object instead of merging.
        if (message.contains("app"))
            app = message["app"];
    }
    std::map<int, json> views;
    json app;
};

class Hub : public UiFixture {
protected:
    Hub()
    {
        // Registered in the constructor, so the name is known before a test sets its root
        // controller. Each call of the factory makes a new sheet.
        app.registerController("Sheet", [] { return std::make_shared<testing::SheetScreen>(); });
    }

    std::shared_ptr<TranscriptScreen> screen = std::make_shared<TranscriptScreen>();
    // Built from `app`, which belongs to the base class and is therefore constructed before the
    // hub and destroyed after it.
    UiHub hub { app };

    // Searches depth first from the window and returns the first view with that name, hidden ones
    // included. A miss fails the test but does not stop it, and yields 0. The screen has to be set
    // first, or its views are not in the tree.
    int idOf(std::string const& name)
    {
        std::function<View*(View&)> find = [&](View& view) -> View* {
            if (view.name() == name)
                return &view;
            for (auto const& subview : view.subviews()) {
                if (auto* found = find(*subview))
                    return found;
            }
            return nullptr;
        };
        auto* view = find(*app.window());
        EXPECT_TRUE(view) << name;
        return view ? view->id() : 0;
    }
    // Returns the hub's reply: empty when a message is accepted without an answer, otherwise an
    // error or a pong as JSON text.
    std::string send(json const& message) { return hub.handleMessage(message.dump()); }
};

// The whole conversation with one page for a short session, compared with the recorded one.
TEST_F(Hub, TranscriptOfATapAPopInAndAPulseMatchesTheRecording)
{
    json transcript = json::array();
    // Taken before the screen is set, so the screen's views enter the transcript through commits
    // and not through this snapshot.
    transcript.push_back(json::parse(hub.snapshot()));
    RecordingPage page(hub);
    ASSERT_TRUE(app.setRootViewController(screen));
    // Time does not move here, but the loop still runs work that is already due.
    advanceTo(0);

    advanceTo(1);
    EXPECT_EQ(send({ { "type", "viewport" }, { "width", 390 }, { "height", 844 } }), "");
    EXPECT_EQ(send({ { "type", "tap" }, { "view", idOf("playButton") } }), "");
    advanceTo(1.2); // the pop-in ends
    advanceTo(2);
    auto pulse = LayerAnimation::basic(LayerKeyPath::Opacity, 1, 0, 5);
    pulse.autoreverses = true;
    // The pulse has no end, yet the last second of the test is meant to send nothing: an animation
    // that merely keeps running is not a change.
    pulse.repeatCount = LayerAnimation::forever;
    screen->statusLabel->addAnimation(pulse, "opacity");
    app.openURL("https://example.org/tickets/");
    advanceTo(3);
    advanceTo(4); // nothing changed: nothing sent

    for (auto const& message : page.messages)
        transcript.push_back(json::parse(message));
    testing::expectGolden(transcript, "tests/platform/ui/golden/tap-pop-pulse.json");
    EXPECT_EQ(screen->events, (std::vector<std::string> { "play" }));
    EXPECT_EQ(app.idiom(), Idiom::Phone);
}

TEST_F(Hub, TranscriptOfAPageSheetPresentedAndDismissedMatchesTheRecording)
{
    ASSERT_TRUE(app.setRootViewController(screen));
    advanceTo(0);
    json transcript = json::array();
    // Here the screen is already up, so it belongs to the snapshot and the page records only what
    // the sheet causes.
    transcript.push_back(json::parse(hub.snapshot()));
    RecordingPage page(hub);

    EXPECT_EQ(send({ { "type", "tap" }, { "view", idOf("sheetButton") } }), "");
    // Moves to the end of the presentation, so that the dismissal starts from a sheet fully in
    // place.
    advanceTo(ViewController::presentationDuration);
    ASSERT_TRUE(screen->presentedViewController());
    screen->presentedViewController()->dismissViewController(true);
    advanceTo(2);
    for (auto const& message : page.messages)
        transcript.push_back(json::parse(message));
    testing::expectGolden(transcript, "tests/platform/ui/golden/page-sheet.json");
    EXPECT_FALSE(screen->presentedViewController());
}

// A page that connects late sees, in its snapshot, exactly what an early page built from commits.
TEST_F(Hub, LateSnapshotEqualsEarlySnapshotPlusCommits)
{
    // No loop turn runs between this snapshot and the subscription below, so the early page misses
    // no commit.
    PageModel early;
    early.apply(json::parse(hub.snapshot()));
    RecordingPage page(hub);
    ASSERT_TRUE(app.setRootViewController(screen));
    advanceTo(0.5);
    send({ { "type", "tap" }, { "view", idOf("playButton") } });
    // The tap at 0.5 s started a pop-in of 0.2 s, so the next two messages arrive in the middle of
    // it.
    advanceTo(0.6);
    send({ { "type", "valueChanged" }, { "view", idOf("stormSlider") }, { "value", 2 } });
    send({ { "type", "tap" }, { "view", idOf("sheetButton") } });
    advanceTo(0.7);
    screen->panel->removeFromSuperview();
    screen->statusLabel->setText("changed");
    advanceTo(1);
    // Moved to another parent, and a volume change that only the application knows of.
    screen->presentedViewController()->view()->addSubview(screen->playButton);
    app.setOutputVolume(0.3, ChangeSource::Code);
    advanceTo(3);
    for (auto const& message : page.messages)
        early.apply(json::parse(message));

    PageModel late;
    late.apply(json::parse(hub.snapshot()));
    // A map with integer keys becomes a JSON array of [id, view] pairs in id order, and object
    // keys are sorted, so equal text means equal content.
    EXPECT_EQ(json(early.views).dump(), json(late.views).dump());
    EXPECT_EQ(early.app, late.app);
}

TEST_F(Hub, ChangesWithinOneTurnAreOneCommitWithTheLastValues)
{
    ASSERT_TRUE(app.setRootViewController(screen));
    advanceTo(0);
    RecordingPage page(hub);
    // The changes are made inside one loop callback so that they share a turn.
    loop.performAfter(1, [&] {
        screen->statusLabel->setText("one");
        screen->statusLabel->setText("two");
        screen->playButton->setHidden(true);
        screen->playButton->setHidden(false);
    });
    advanceTo(1);
    ASSERT_EQ(page.messages.size(), 1u);
    auto const commit = json::parse(page.messages[0]);
    // The label appears once with its last text. The play button was hidden and shown again within
    // the turn, so it ends where it began and is left out.
    EXPECT_EQ(commit["changed"],
        json::parse(R"([{"id":)" + std::to_string(screen->statusLabel->id()) + R"(,"props":{"text":"two"}}])"));
    EXPECT_DOUBLE_EQ(commit["time"].get<double>(), 1);
}

TEST_F(Hub, EventsReachTheirActionsAndAreCommittedBeforeHandleMessageReturns)
{
    ASSERT_TRUE(app.setRootViewController(screen));
    advanceTo(0);
    RecordingPage page(hub);
    EXPECT_EQ(send({ { "type", "valueChanged" }, { "view", idOf("volumeSlider") }, { "value", 42.5 } }), "");
    // No time was advanced after the message, so this commit was sent from within handleMessage.
    EXPECT_EQ(page.messages.size(), 1u);
    // Accepted, but it causes no event because segment 0 is already the chosen one. Segment 2 on
    // the next line is what logs "storm 3".
    EXPECT_EQ(send({ { "type", "valueChanged" }, { "view", idOf("stormSlider") }, { "value", 0 } }), "");
    EXPECT_EQ(send({ { "type", "valueChanged" }, { "view", idOf("stormSlider") }, { "value", 2 } }), "");
    EXPECT_EQ(send({ { "type", "datePicked" }, { "view", idOf("timerPicker") }, { "date", 1700000000 } }), "");
    EXPECT_NE(send({ { "type", "tap" }, { "view", idOf("panel") } }), "") << "the panel is hidden";
    EXPECT_EQ(screen->events, (std::vector<std::string> { "volume 42.500000", "storm 3", "timer" }))
        << "the same segment twice sends one event";
    EXPECT_EQ(screen->timerPicker->date(), 1700000000);
}

TEST_F(Hub, PingIsAnsweredWithTheAppClock)
{
    advanceTo(12.5);
    // The id is echoed so that a page can pair the answer with its question, and the time is that
    // of the manual clock, not of the machine.
    auto reply = send({ { "type", "ping" }, { "id", 7 } });
    EXPECT_EQ(json::parse(reply), json::parse(R"({"type":"pong","id":7,"time":12.5})"));
}

TEST_F(Hub, MalformedOrRefusedMessagesGetErrorsAndChangeNothing)
{
    ASSERT_TRUE(app.setRootViewController(screen));
    // Disabled so that a tap on it is refused below. Doing it before the loop runs and the page
    // subscribes keeps this change out of the page's messages.
    screen->playButton->setEnabled(false);
    advanceTo(0);
    RecordingPage page(hub);
    auto const before = json::parse(hub.snapshot())["views"];
    // The baseline for the check at the end: an equal value there means that no refused message
    // registered a change.
    auto const generation = changeGeneration();
    int const slider = idOf("volumeSlider");
    int const segments = idOf("stormSlider");

    struct Case {
        std::string message;
        std::string code;
    };
    // The cases also pin the order of the checks. 5000 spaces are not valid JSON either, but size
    // is judged first. The view id 18446744073709551615 is the largest unsigned 64-bit number and
    // must come back as unknown, not wrap round to another id. Values sit just past a limit where
    // there is one: 100.5 for the slider, and 3 for segments, where 2 is accepted. A fractional
    // segment counts as out of range, not as a malformed message.
    std::vector<Case> const cases {
        { std::string(5000, ' '), "tooLarge" },
        { "{\"type\": \"tap\", \"view\": ", "badJson" },
        { "[1, 2]", "badMessage" },
        { R"({"view": 2})", "badMessage" },
        { R"({"type": "launch"})", "badMessage" },
        { R"({"type": "tap"})", "badMessage" },
        { R"({"type": "tap", "view": "2"})", "badMessage" },
        { R"({"type": "tap", "view": 2, "extra": true})", "badMessage" },
        { R"({"type": "tap", "view": 2, "seq": "x"})", "badMessage" },
        { R"({"type": "valueChanged", "view": 2, "value": "high"})", "badMessage" },
        { R"({"type": "ping", "id": 1.5})", "badMessage" },
        { R"({"type": "tap", "view": 9999})", "unknownView" },
        { R"({"type": "tap", "view": -3})", "unknownView" },
        { R"({"type": "tap", "view": 18446744073709551615})", "unknownView" },
        { R"({"type": "tap", "view": )" + std::to_string(screen->statusLabel->id()) + "}", "notAllowed" },
        { R"({"type": "datePicked", "view": )" + std::to_string(slider) + R"(, "date": 5})", "notAllowed" },
        { R"({"type": "trackingBegan", "view": )" + std::to_string(segments) + "}", "notAllowed" },
        { R"({"type": "tap", "view": )" + std::to_string(idOf("playButton")) + "}", "notInteractive" },
        { R"({"type": "tap", "view": )" + std::to_string(idOf("panel")) + "}", "notInteractive" },
        { R"({"type": "tap", "view": )" + std::to_string(idOf("buriedButton")) + "}", "notInteractive" },
        { R"({"type": "valueChanged", "view": )" + std::to_string(slider) + R"(, "value": 100.5})", "outOfRange" },
        { R"({"type": "valueChanged", "view": )" + std::to_string(segments) + R"(, "value": 3})", "outOfRange" },
        { R"({"type": "valueChanged", "view": )" + std::to_string(segments) + R"(, "value": 1.5})", "outOfRange" },
        { R"({"type": "valueChanged", "view": )" + std::to_string(idOf("volumeView")) + R"(, "value": 1.01})",
            "outOfRange" },
        { R"({"type": "datePicked", "view": )" + std::to_string(idOf("timerPicker")) + R"(, "date": -1})",
            "outOfRange" },
        { R"({"type": "viewport", "width": 0, "height": 800})", "outOfRange" },
    };
    for (auto const& [message, code] : cases) {
        auto reply = hub.handleMessage(message);
        // Parsing an empty reply would throw, so a message accepted by mistake ends the test here
        // with its text shown.
        ASSERT_NE(reply, "") << message;
        auto const error = json::parse(reply);
        EXPECT_EQ(error["type"], "error") << message;
        EXPECT_EQ(error["code"], code) << message << " -> " << error["message"];
        EXPECT_FALSE(error["message"].get<std::string>().empty());
    }
    // An error repeats the "seq" of the message it answers, so a page can tell which one was
    // refused.
    auto reply = hub.handleMessage(R"({"type": "tap", "view": 9999, "seq": 41})");
    ASSERT_NE(reply, "");
    EXPECT_EQ(json::parse(reply)["seq"], 41);

    // Gives a delayed commit the chance to go out before the checks that nothing was sent.
    advanceTo(1);
    EXPECT_EQ(changeGeneration(), generation);
    EXPECT_TRUE(page.messages.empty());
    EXPECT_EQ(json::parse(hub.snapshot())["views"], before);
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(Hub, TrackingHoldsDefaultModeTimersUntilTheDragEnds)
{
    ASSERT_TRUE(app.setRootViewController(screen));
    advanceTo(0);
    int fired = 0;
    loop.scheduleTimer(1.0, true, [&](platform::Timer&) { ++fired; });
    int const slider = idOf("volumeSlider");
    RecordingPage page(hub);

    advanceTo(0.5);
    EXPECT_EQ(send({ { "type", "trackingBegan" }, { "view", slider } }), "");
    EXPECT_EQ(loop.mode(), platform::RunLoopMode::Tracking);
    // Firings due at 1, 2 and 3 s pass while the loop is in tracking mode.
    advanceTo(3.2);
    send({ { "type", "valueChanged" }, { "view", slider }, { "value", 10 } });
    EXPECT_EQ(fired, 0) << "default-mode timers wait during the drag";
    EXPECT_EQ(send({ { "type", "trackingEnded" }, { "view", slider } }), "");
    EXPECT_EQ(loop.mode(), platform::RunLoopMode::Default);
    EXPECT_EQ(fired, 1) << "the repeating timer fires once for the intervals it missed";
    // The timer keeps its original beat: after the late firing at 3.2 s the next is due at 4 s,
    // not at 4.2 s.
    advanceTo(4);
    EXPECT_EQ(fired, 2);
}

TEST_F(Hub, TheLastPageLeavingEndsATrackedDrag)
{
    ASSERT_TRUE(app.setRootViewController(screen));
    advanceTo(0);
    {
        // The inner scope ends the page's subscription. No trackingEnded message is sent, so
        // losing the page is the only thing that can end the drag.
        RecordingPage page(hub);
        EXPECT_EQ(app.connectedPages(), 1u);
        send({ { "type", "trackingBegan" }, { "view", idOf("volumeSlider") } });
        EXPECT_EQ(loop.mode(), platform::RunLoopMode::Tracking);
    }
    EXPECT_EQ(app.connectedPages(), 0u);
    EXPECT_EQ(loop.mode(), platform::RunLoopMode::Default);
}

TEST_F(Hub, OpenUrlAndShareGoToConnectedPagesOrToTheLog)
{
    support::LogCapture log;
    app.openURL("https://example.org/a");
    // The request is handled in a loop turn, so the log is read after running the loop at the
    // current time.
    advanceTo(0);
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "open URL (no page connected): https://example.org/a" }));
    {
        RecordingPage page(hub);
        app.share(ShareItems { "Check this", "https://example.org/", "shareicon.png" });
        advanceTo(1);
        ASSERT_EQ(page.messages.size(), 1u);
        EXPECT_EQ(json::parse(page.messages[0])["actions"],
            json::parse(
                R"([{"type":"share","text":"Check this","url":"https://example.org/","image":"shareicon.png"}])"));
    }
    // Still just the earlier line: with a page connected, the share went out in a commit and was
    // not logged.
    EXPECT_EQ(log.lines().size(), 1u);
}

}
}
