/*
 * Takes the app through its first start and checks that the welcome screen appears once, that its
 * video plays muted over a still picture, and that it can be closed even without the video.
 * Building a ScreenApp is enough to have the screen presented; the tests then fetch its controller
 * and move the clock to let slides finish. The first test starts the app twice on one data folder,
 * which carries the stored flag from one run to the next.
 */
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/Window.h"
#include "screens/ScreenApp.h"
#include "screens/welcome/welcomeViewController.h"
#include "settings/SettingsKeys.h"
#include "support/LogCapture.h"

namespace nimbrel::testing {
namespace {

namespace fs = std::filesystem;
namespace keys = settings::keys;
using ui::ViewController;

// Null when nothing, or another kind of controller, is presented. The caller's pointer keeps the
// controller alive after dismissal, so its view can still be examined.
std::shared_ptr<welcomeViewController> presentedWelcome(ScreenApp& app)
{
    return std::dynamic_pointer_cast<welcomeViewController>(app.screen->presentedViewController());
}

// Finds the control by name and sends it the touch a user's tap would. A failed ASSERT here leaves
// only this helper, not the calling test.
void pressClose(welcomeViewController& welcome, std::string_view control)
{
    auto button = std::dynamic_pointer_cast<ui::Button>(findView(welcome.view(), control));
    ASSERT_TRUE(button) << control;
    button->sendActions(ui::ControlEvent::TouchUpInside);
}

// Owns a fresh folder and removes it with its contents. Declare it before any app that uses it, so
// that it is destroyed after them.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the six X's in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "nimbrel-welcome-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder()
    {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code error;
        fs::remove_all(path, error);
    }
    fs::path path;
};

TEST(WelcomeScreenTest, TheFirstStartShowsItOnceWithTheFlagOnDiskAndARestartNeverAgain)
{
    TemporaryFolder data;
    {
        // The inner block destroys this app before the second one starts, as a real restart would.
        ScreenApp app({ .dataDir = data.path });
        auto welcome = presentedWelcome(app);
        ASSERT_TRUE(welcome) << "the welcome segue presented the welcome screen";
        EXPECT_EQ(welcome->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
        // On disk before anything else happens: a crash while the video plays cannot bring it back.
        std::ifstream file(app.store().file());
        // With exceptions off, a missing or broken file gives a discarded value, which the
        // is_object check below turns into a test failure.
        auto const stored = nlohmann::json::parse(file, nullptr, false);
        ASSERT_TRUE(stored.is_object()) << app.store().file();
        EXPECT_EQ(stored.value("firstRun", false), true);
        // The start hint is given in the same set-up, underneath.
        EXPECT_TRUE(app.store().boolForKey(keys::secondRun));

        // Once slid up it covers the main screen; its close control brings the main screen back.
        app.advanceTo(ViewController::presentationDuration);
        EXPECT_EQ(app.screen->view()->superview(), nullptr);
        pressClose(*welcome, "welcomeCloseButton");
        app.advanceTo(ViewController::presentationDuration + ViewController::dismissalDuration);
        EXPECT_FALSE(app.screen->presentedViewController());
        EXPECT_EQ(app.screen->view()->superview(), app.application().window().get());
        EXPECT_EQ(welcome->view()->superview(), nullptr);
    }
    ScreenApp again({ .dataDir = data.path });
    EXPECT_FALSE(again.screen->presentedViewController());
    // Ten more seconds, in case the screen were presented late instead of at the start.
    again.advanceTo(10);
    EXPECT_FALSE(again.screen->presentedViewController());
}

TEST(WelcomeScreenTest, TheVideoFillsTheViewMutedAndLoopsOnTopOfTheStill)
{
    ScreenApp app;
    auto welcome = presentedWelcome(app);
    ASSERT_TRUE(welcome);
    auto const& video = welcome->avPlayer;
    ASSERT_TRUE(video);
    EXPECT_EQ(video->file(), "welcomeVideoE.mov");
    EXPECT_TRUE(video->isPlaying());
    EXPECT_TRUE(video->loops()) << "at the end it seeks to zero and plays on";
    EXPECT_TRUE(video->isMuted()) << "the storm is never interrupted";
    EXPECT_EQ(video->gravity(), ui::VideoGravity::AspectFill);
    EXPECT_EQ(video->frame(), welcome->theMainView->bounds());
    EXPECT_EQ(welcome->theMainView->subviews().back(), video) << "the topmost layer of the view";
    EXPECT_TRUE(findView(welcome->theMainView, "welcomeStill")) << "the still stays underneath";
    // Playing on through the clock: nothing in the app pauses it.
    app.advanceTo(60);
    EXPECT_TRUE(video->isPlaying());
}

TEST(WelcomeScreenTest, WithoutTheVideoFileTheStillAndCloseControlsRemainAndOneLineIsLogged)
{
    LogCapture log;
    ScreenApp app({ .withVideo = false });
    auto welcome = presentedWelcome(app);
    ASSERT_TRUE(welcome);
    EXPECT_FALSE(welcome->avPlayer);
    // Exactly one subview: no empty video view is left over the still.
    ASSERT_EQ(welcome->theMainView->subviews().size(), 1u);
    EXPECT_EQ(welcome->theMainView->subviews().front()->name(), "welcomeStill");
    int mentions = 0;
    for (auto const& line : log.lines())
        mentions += line.find("welcomeVideoE.mov") != std::string::npos;
    // One line exactly: the missing file is neither passed over in silence nor reported
    // repeatedly.
    EXPECT_EQ(mentions, 1);

    app.advanceTo(1);
    pressClose(*welcome, "welcomeContinueButton");
    app.advanceTo(2);
    EXPECT_FALSE(app.screen->presentedViewController());
}

}
}
