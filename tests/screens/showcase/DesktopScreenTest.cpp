/*
 * Drives the showcase screen inside a whole app on a simulated clock and checks its sheet, its
 * falling drops, its swelling picture, its dismissal and its link button. Each test builds a
 * Showcase, which starts the app, presses the main screen's button and keeps the controller that
 * was presented. Moving the clock forward is what makes batches spawn and animation completions
 * run, so the order of steps within a test matters. Shown positions can also be asked for at a
 * given moment without moving the clock.
 */
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WeatherView.h"
#include "platform/ui/Window.h"
#include "screens/ScreenApp.h"
#include "screens/showcase/DesktopViewController.h"
#include "settings/PageAddresses.h"
#include "settings/SettingsKeys.h"
#include "support/LogCapture.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using ui::View;
using ui::ViewController;

// The app after its first start (no welcome screen), with the showcase opened at `openAt`.
class Showcase {
public:
    explicit Showcase(double openAt = 1.0)
        : app({ .stored =
                    [](platform::SettingsStore& store) {
                        // Stored before the app is built, because set-up is when the welcome
                        // screen gets presented; set later, it would already be in the way.
                        store.setBool(true, keys::firstRun);
                        store.setBool(true, keys::secondRun);
                    } })
        , opened(openAt)
    {
        // The clock moves before the press, so the presentation starts exactly at `opened`. With
        // the default of 1.0, advanceBy(0.2) takes the app to 1.2 s.
        app.advanceTo(openAt);
        namedView<ui::Button>(app.screen->view(), "isDesktopButton")->sendActions(ui::ControlEvent::TouchUpInside);
        // Null when nothing, or another kind of controller, was presented.
        screen = std::dynamic_pointer_cast<DesktopViewController>(app.screen->presentedViewController());
        EXPECT_TRUE(screen);
    }

    // A snapshot of the direct subviews named "drop", which leaves out the weather view beneath
    // them. The list shares ownership, so a drop removed later lives on while a caller holds it.
    std::vector<std::shared_ptr<View>> drops() const
    {
        std::vector<std::shared_ptr<View>> found;
        for (auto const& view : screen->weatherView->subviews())
            if (view->name() == "drop")
                found.push_back(view);
        return found;
    }
    // Counts from the opening, not from the last call: 0.2 and then 0.4 ends 0.4 s after the
    // opening.
    void advanceBy(double seconds) { app.advanceTo(opened + seconds); }

    ScreenApp app;
    double opened;
    std::shared_ptr<DesktopViewController> screen;
};

TEST(DesktopScreenTest, TheDesktopButtonSlidesUpAPageSheetOverTheMainScreenWithTheWeatherUnderTheDrops)
{
    Showcase showcase;
    auto& screen = *showcase.screen;
    EXPECT_EQ(screen.modalPresentationStyle(), ui::ModalPresentationStyle::PageSheet);
    auto const sheet = screen.view();
    EXPECT_EQ(sheet->presentationAt(showcase.opened).frame.y, ui::Application::screenHeight) << "slides up";
    showcase.advanceBy(ViewController::presentationDuration);
    EXPECT_EQ(sheet->frame().y, ViewController::pageSheetTop);
    // A page sheet leaves the presenting view in place, while the full-screen welcome takes it out
    // of its superview.
    EXPECT_TRUE(showcase.app.screen->view()->superview()) << "the main screen stays underneath";

    // The first subview is the lowest, so drops added after it are drawn over the weather.
    auto weather = std::dynamic_pointer_cast<ui::WeatherView>(screen.weatherView->subviews().front());
    ASSERT_TRUE(weather);
    EXPECT_EQ(weather->animation(), ui::WeatherAnimation::RainWithLightning);
    EXPECT_EQ(weather->frame(), screen.weatherView->bounds());
    EXPECT_FALSE(showcase.drops().empty());
    EXPECT_TRUE(screen.macAppButton->isUserInteractionEnabled());
    EXPECT_TRUE(screen.macAppButton->hasTapRecognizers());
}

TEST(DesktopScreenTest, BatchesFallAtATenthOfASecondAtTwoTenthsAndThenEveryTwoTenthsWithinTheirColumns)
{
    Showcase showcase;
    struct Step {
        double after;
        std::size_t drops;
    };
    // The times sit just before and exactly on each spawn. Batches at 0.1, 0.2, 0.4 and 0.6 s give
    // 5, 10, 15 and 20, and none has gone yet: even a drop from -51 needs about 0.82 s to fall
    // past 627.
    for (auto const& [after, count] : { Step { 0.0999, 0 }, Step { 0.1, 5 }, Step { 0.1999, 5 }, Step { 0.2, 10 },
             Step { 0.3999, 10 }, Step { 0.4, 15 }, Step { 0.6, 20 } }) {
        showcase.advanceBy(after);
        EXPECT_EQ(showcase.drops().size(), count) << after;
    }
    // Every drop starts between x 10 and 359 and y -200 and -51, on whole points, wholly above the
    // top edge (the model frame keeps where its fall began).
    for (int step = 4; step <= 40; ++step) {
        // Stops from 0.8 s to 8 s, one per batch. A drop lives longer than the 0.2 s between
        // stops, so no batch slips by unseen.
        showcase.advanceBy(step * 0.2);
        for (auto const& drop : showcase.drops()) {
            auto const start = drop->modelFrame();
            EXPECT_TRUE(start.x >= 10 && start.x <= 359 && start.x == std::floor(start.x)) << start.x;
            EXPECT_TRUE(start.y >= -200 && start.y <= -51 && start.y == std::floor(start.y)) << start.y;
            EXPECT_EQ(start.width, 1);
            EXPECT_EQ(start.height, 30);
        }
    }
}

TEST(DesktopScreenTest, TheLiveDropsStayBoundedOverAMinute)
{
    Showcase showcase;
    std::size_t most = 0;
    // 300 steps of 0.2 s make the minute, with a count after each spawn so that a short-lived peak
    // is caught too.
    for (int step = 1; step <= 300; ++step) {
        showcase.advanceBy(step * 0.2);
        most = std::max(most, showcase.drops().size());
    }
    auto const atMinute = showcase.drops().size();
    // A drop needs at most 0.91 s to pass the 627-point sheet's bottom from -200, and a pass or two
    // more to go: about five batches of five alive, a few more where removals queue up.
    EXPECT_GE(atMinute, 15u);
    // Ten batches' worth. Without removals a minute would leave about 1500 drops.
    EXPECT_LE(most, 50u);
    std::printf("live drops after 60 s: %zu (most at any pass: %zu)\n", atMinute, most);
}

TEST(DesktopScreenTest, ThePictureRestsTwoSecondsSwellsWobblingToTwoAndAHalfThenSpringsBack)
{
    Showcase showcase;
    auto const& picture = *showcase.screen->desktopImage;
    // Works out the shown scale for a moment without moving the clock, so it can look back or
    // ahead. An animation begun by a completion shows up only after advanceBy has reached that
    // completion.
    auto scaleAt = [&](double after) { return picture.presentationAt(showcase.opened + after).transform.scaleX; };
    EXPECT_EQ(scaleAt(0), 1);
    EXPECT_EQ(scaleAt(1.999), 1);
    EXPECT_EQ(scaleAt(2.0), 1);
    EXPECT_GT(scaleAt(2.05), 1) << "the swell starts at 2 s";
    double most = 0;
    // Starts above any scale the swell should reach, so the first sample replaces it.
    double leastAfterPeak = 10;
    for (double after = 2.0; after < 6.0; after += 0.005) {
        most = std::max(most, scaleAt(after));
        // Without this guard the climb from 1 would itself count as a dip below 2.0, and the
        // wobble check would prove nothing.
        if (after > 2.25) // past the first peak
            leastAfterPeak = std::min(leastAfterPeak, scaleAt(after));
    }
    EXPECT_GT(most, 3.2) << "a strong overshoot";
    EXPECT_LT(leastAfterPeak, 2.0) << "it wobbles back below its target";
    EXPECT_NEAR(scaleAt(5.9), 2.5, 0.01) << "settled by the end of the four seconds";

    // The return starts when the swell completes, at 6 s, and takes two seconds.
    showcase.advanceBy(6.0);
    // Asked again once the return has begun: it must take over where the swell ended, without a
    // jump.
    EXPECT_NEAR(scaleAt(6.0), 2.5, 1e-9);
    // Halfway through the return the spring may sit a little to either side of 1, hence a range.
    EXPECT_LT(scaleAt(7.0), 1.5);
    EXPECT_GT(scaleAt(7.0), 0.9);
    EXPECT_EQ(scaleAt(8.0), 1);
    // The clock still stands at 6 s, so this is the model value, already at its goal while the
    // shown scale is still on its way.
    EXPECT_TRUE(picture.transform().isIdentity());
}

TEST(DesktopScreenTest, DismissingEndsTheDropsAndReleasesTheScreen)
{
    auto showcase = std::make_unique<Showcase>();
    showcase->advanceBy(3);
    auto close = std::dynamic_pointer_cast<ui::Button>(findView(showcase->screen->view(), "showcaseCloseButton"));
    ASSERT_TRUE(close);
    close->sendActions(ui::ControlEvent::TouchUpInside);
    // Weak pointers watch without owning. The fixture's own strong reference is dropped below, so
    // whatever keeps the screen alive after that belongs to the app.
    std::weak_ptr<DesktopViewController> gone = showcase->screen;
    std::weak_ptr<View> host = showcase->screen->weatherView;
    std::weak_ptr<View> someDrop = showcase->drops().front();
    showcase->screen.reset();

    // Still sliding away: the drops go on falling until it is out of sight.
    showcase->advanceBy(3 + ViewController::dismissalDuration / 2);
    ASSERT_FALSE(gone.expired());
    EXPECT_TRUE(someDrop.lock()->motion());
    showcase->advanceBy(3 + ViewController::dismissalDuration);
    EXPECT_FALSE(showcase->app.screen->presentedViewController());
    // Runs well past the dismissal before ownership is checked, leaving room for timer ticks still
    // due.
    showcase->advanceBy(10);
    EXPECT_TRUE(gone.expired()) << "nothing keeps the dismissed screen";
    EXPECT_TRUE(host.expired()) << "the spawn timer no longer holds the host view and its drops";
    EXPECT_TRUE(someDrop.expired());
}

TEST(DesktopScreenTest, TheAppButtonOpensOnlyAConfiguredWebAddress)
{
    struct Case {
        char const* configured; // nullptr: not configured
        char const* opened; // nullptr: nothing opened
    };
    // Which addresses are openable at all is WebAddressTest's table; here, what the button does.
    auto const fallback = settings::defaults::desktopAppAddress.data();
    // An absent and an empty setting both give the default address. An accepted address is opened
    // exactly as written, capitals included, and a refused one does not fall back to the default.
    for (auto const& [configured, opened] : { Case { nullptr, fallback }, Case { "", fallback },
             Case { "https://desktop.example.org/nimbrel?from=app", "https://desktop.example.org/nimbrel?from=app" },
             Case { "HTTP://localhost:8470/desktop", "HTTP://localhost:8470/desktop" },
             Case { "javascript:alert(1)", nullptr }, Case { "https://example.org/\nSet-Cookie: x", nullptr } }) {
        SCOPED_TRACE(configured ? configured : "(absent)");
        // A new log and a new app for each case, so one case's lines and actions are not counted
        // in the next.
        LogCapture log;
        Showcase showcase;
        // Written after the screen has opened, so the case also shows that the address is read no
        // earlier than this.
        if (configured)
            settings::write(showcase.app.store(), keys::desktopAppAddress, configured);
        showcase.app.application().setConnectedPages(1);
        // Discards whatever is already queued, so the second take holds only what the tap adds.
        showcase.app.application().takePageActions();
        showcase.screen->macAppButton->recogniseTap();
        auto const actions = showcase.app.application().takePageActions();
        if (opened) {
            // Fatal, because front() on an empty list is undefined.
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_EQ(actions.front().kind, ui::PageAction::Kind::OpenUrl);
            EXPECT_EQ(actions.front().url, opened);
        } else {
            EXPECT_TRUE(actions.empty());
            auto const lines = log.lines();
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](auto const& line) { return line.find("nothing is opened") != std::string::npos; }),
                1);
        }
    }
}

}
}
