// The falling-particle effect behind the main screen: which file it comes from, where it sits, and
// a screen that goes on without it when its file cannot be used.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ParticleView.h"
#include "screens/ScreenApp.h"
#include "screens/main/ViewController.h"

namespace nimbrel::testing {
namespace {

// The main screen with the effect files the build drew, or without them.
struct MainScreenApp : ScreenApp {
    explicit MainScreenApp(bool withEffects = true)
        : ScreenApp({ .withVideo = false, .withEffects = withEffects })
    {
    }

    std::vector<ui::ParticleView*> effectViews() const
    {
        std::vector<ui::ParticleView*> found;
        for (auto const& view : screen->effectinView->subviews())
            if (auto* particles = dynamic_cast<ui::ParticleView*>(view.get()))
                found.push_back(particles);
        return found;
    }
};

TEST(MainScreenEffectTest, ThePhonesFileUntilAPageReportsATabletThenTheTabletsFile)
{
    MainScreenApp app;
    auto& screen = *app.screen;
    auto const check = [&](std::string const& file) {
        SCOPED_TRACE(file);
        ASSERT_EQ(app.effectViews().size(), 1u);
        ASSERT_EQ(screen.effectinView->subviews().at(1), screen.effectView) << "above the backdrop, below the rest";
        EXPECT_EQ(screen.effectView->name(), file);
        ASSERT_TRUE(screen.effectView->emitter());
        EXPECT_EQ(screen.effectView->modelFrame(), (ui::Rect { 0, 0, 375, 667 }));
        EXPECT_EQ(screen.effectView->transform(), ui::Transform::scale(1, -1));
    };
    // No page has said what it is yet: a phone.
    ASSERT_FALSE(ui::Application::shared().idiom());
    check("falling boxes.ped");
    auto const phoneEmitter = *screen.effectView->emitter();

    ui::Application::shared().setIdiom(ui::Idiom::Tablet);
    check("falling boxes ipad.ped");
    EXPECT_NE(*screen.effectView->emitter(), phoneEmitter);

    ui::Application::shared().setIdiom(ui::Idiom::Phone);
    check("falling boxes.ped");
    EXPECT_EQ(*screen.effectView->emitter(), phoneEmitter);
}

TEST(MainScreenEffectTest, WithoutItsFileTheScreenWorksWithoutTheEffectAndSaysWhyOnce)
{
    LogCapture log;
    MainScreenApp app(false);
    auto& screen = *app.screen;
    ASSERT_EQ(app.effectViews().size(), 1u);
    EXPECT_FALSE(screen.effectView->emitter());
    EXPECT_EQ(screen.currentStormLabel->text(), "Summer Storm");
    auto const lines = log.lines();
    auto const about = std::count_if(lines.begin(), lines.end(),
        [](std::string const& line) { return line.find("falling boxes.ped") != std::string::npos; });
    EXPECT_EQ(about, 1);
    EXPECT_EQ(log.count("The particle effect is left out: falling boxes.ped: cannot be read (No such file or "
                        "directory) in "
                  + screenResources(false).string()),
        1);
}

}
}
