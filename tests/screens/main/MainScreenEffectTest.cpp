// The falling-particle effect behind the main screen: which file it comes from, where it sits, and
// a screen that goes on without it when its file cannot be used.

// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include <algorithm>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/AppRuntime.h"
#include "engine/StormFixtures.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ParticleView.h"
#include "screens/main/ViewController.h"

namespace nimbrel::testing {
namespace {

namespace fs = std::filesystem;

// The fixture bank with the app's hand-written resources beside it and, unless `withEffects` is
// false, the effect files the build draws.
fs::path resourcesFor(bool withEffects)
{
    fs::path const root = FixtureBank::directory().parent_path()
        / (FixtureBank::directory().filename().string() + (withEffects ? "-effects" : "-no-effects"));
    std::error_code error;
    fs::create_directories(root, error);
    for (auto const& entry : fs::directory_iterator(FixtureBank::directory()))
        fs::create_symlink(entry.path(), root / entry.path().filename(), error);
    for (auto const* folder : { "layouts", "www", "images" })
        fs::create_directory_symlink(fs::path(NIMBREL_SOURCE_DIR) / "resources" / folder, root / folder, error);
    if (withEffects)
        for (auto const* file : { "falling boxes.ped", "falling boxes ipad.ped" })
            fs::create_symlink(fs::path(NIMBREL_RESOURCE_DIR) / file, root / file, error);
    return root;
}

struct MainScreenApp {
    explicit MainScreenApp(bool withEffects = true)
    {
        std::string error;
        runtime = AppRuntime::launch(io, clock,
            { .dataDir = {},
                .memoryStore = true,
                .storm = { .resources = resourcesFor(withEffects), .audioOut = "null" } },
            error, [&] {
                screen = std::make_shared<ViewController>();
                return screen;
            });
        EXPECT_TRUE(runtime) << error;
    }

    std::vector<ui::ParticleView*> effectViews() const
    {
        std::vector<ui::ParticleView*> found;
        for (auto const& view : screen->effectinView->subviews())
            if (auto* particles = dynamic_cast<ui::ParticleView*>(view.get()))
                found.push_back(particles);
        return found;
    }

    boost::asio::io_context io;
    platform::ManualClock clock;
    std::unique_ptr<AppRuntime> runtime;
    std::shared_ptr<ViewController> screen;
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
                  + resourcesFor(false).string()),
        1);
}

}
}
