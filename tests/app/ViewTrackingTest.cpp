/*
 * Walks through the app's screens on a clock the test moves, and compares the list of recorded
 * views after each step. A button press starts a transition; advancing the clock finishes it, and
 * only then is the list checked. The times are absolute and the list keeps growing, so the order
 * of the steps matters.
 */
#include <gtest/gtest.h>

#include "app/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "screens/ScreenApp.h"

namespace nimbrel::testing {
namespace {

using Views = std::vector<std::string>;
using ui::ViewController;

// The cast gives null for a view of another type as well as for a missing one. A failed ASSERT
// here leaves only this helper, not the calling test.
void press(std::shared_ptr<ui::View> const& root, std::string_view name)
{
    auto button = std::dynamic_pointer_cast<ui::Button>(findView(root, name));
    ASSERT_TRUE(button) << name;
    button->sendActions(ui::ControlEvent::TouchUpInside);
}

TEST(ViewTrackingTest, EachAppearanceOfAScreenIsRecordedByItsClassAndNothingIsSentWithoutAServer)
{
    ScreenApp app;
    auto& analytics = app.runtime->analytics();
    EXPECT_FALSE(analytics.isSending()) << "no key and address: nothing leaves the machine";
    EXPECT_EQ(analytics.recordedViews(), (Views { "ViewController" }));

    // The welcome screen appears once it has slid up; the main screen again once it has gone.
    app.advanceTo(ViewController::presentationDuration - 0.01);
    // Just short of the full slide, the welcome screen must not yet be recorded.
    EXPECT_EQ(analytics.recordedViews().size(), 1u);
    app.advanceTo(ViewController::presentationDuration);
    EXPECT_EQ(analytics.recordedViews(), (Views { "ViewController", "welcomeViewController" }));
    press(app.screen->presentedViewController()->view(), "welcomeCloseButton");
    app.advanceTo(1);
    EXPECT_EQ(analytics.recordedViews(), (Views { "ViewController", "welcomeViewController", "ViewController" }));

    // A page sheet leaves the main screen showing underneath: only the sheet's appearance counts.
    namedView<ui::Button>(app.screen->view(), "isDesktopButton")->sendActions(ui::ControlEvent::TouchUpInside);
    app.advanceTo(2);
    press(app.screen->presentedViewController()->view(), "showcaseCloseButton");
    app.advanceTo(3);
    EXPECT_EQ(analytics.recordedViews(),
        (Views { "ViewController", "welcomeViewController", "ViewController", "DesktopViewController" }));
}

}
}
