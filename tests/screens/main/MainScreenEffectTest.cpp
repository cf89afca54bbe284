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

    std::shared_ptr<ui::View> effectinView() const { return namedView<ui::View>(screen->view(), "effectinView"); }
    // The one effect view (a test failure when there is not exactly one).
    std::shared_ptr<ui::ParticleView> effectView() const
    {
        auto const views = effectViews();
        EXPECT_EQ(views.size(), 1u);
        return views.empty() ? nullptr : std::static_pointer_cast<ui::ParticleView>(views.front()->shared_from_this());
    }

    std::vector<ui::ParticleView*> effectViews() const
    {
        std::vector<ui::ParticleView*> found;
        for (auto const& view : effectinView()->subviews())
            if (auto* particles = dynamic_cast<ui::ParticleView*>(view.get()))
                found.push_back(particles);
        return found;
    }
};

TEST(MainScreenEffectTest, ThePhonesFileUntilAPageReportsATabletThenTheTabletsFile)
{
    MainScreenApp app;
    auto const check = [&](std::string const& file) {
        SCOPED_TRACE(file);
        ASSERT_EQ(app.effectViews().size(), 1u);
        auto const effectView = app.effectView();
        ASSERT_EQ(app.effectinView()->subviews().at(1), effectView) << "above the backdrop, below the rest";
        EXPECT_EQ(effectView->name(), file);
        ASSERT_TRUE(effectView->emitter());
        EXPECT_EQ(effectView->modelFrame(), (ui::Rect { 0, 0, 375, 667 }));
        EXPECT_EQ(effectView->transform(), ui::Transform::scale(1, -1));
    };
    // No page has said what it is yet: a phone.
    ASSERT_FALSE(app.application().idiom());
    check("falling boxes.ped");
    auto const phoneEmitter = *app.effectView()->emitter();

    app.application().setIdiom(ui::Idiom::Tablet);
    check("falling boxes ipad.ped");
    EXPECT_NE(*app.effectView()->emitter(), phoneEmitter);

    app.application().setIdiom(ui::Idiom::Phone);
    check("falling boxes.ped");
    EXPECT_EQ(*app.effectView()->emitter(), phoneEmitter);
}

TEST(MainScreenEffectTest, WithoutItsFileTheScreenWorksWithoutTheEffectAndSaysWhyOnce)
{
    LogCapture log;
    MainScreenApp app(false);
    ASSERT_EQ(app.effectViews().size(), 1u);
    EXPECT_FALSE(app.effectView()->emitter());
    EXPECT_EQ(namedView<ui::Label>(app.screen->view(), "currentStormLabel")->text(), "Summer Storm");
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
