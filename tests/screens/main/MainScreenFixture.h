#pragma once

// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include <filesystem>
#include <functional>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/AppRuntime.h"
#include "engine/StormFixtures.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/SegmentedControl.h"
#include "screens/main/ViewController.h"

namespace nimbrel::testing {

// The fixture bank with the app's hand-written resources (layouts, weather pages) beside it.
inline std::filesystem::path const& screenResources()
{
    static std::filesystem::path const dir = [] {
        namespace fs = std::filesystem;
        fs::path const root
            = FixtureBank::directory().parent_path() / (FixtureBank::directory().filename().string() + "-screens");
        std::error_code error;
        fs::create_directories(root, error);
        for (auto const& entry : fs::directory_iterator(FixtureBank::directory()))
            fs::create_symlink(entry.path(), root / entry.path().filename(), error);
        for (auto const* folder : { "layouts", "www", "images" })
            fs::create_directory_symlink(fs::path(NIMBREL_SOURCE_DIR) / "resources" / folder, root / folder, error);
        return root;
    }();
    return dir;
}

// The app on the manual clock with the main screen as its root; `stored` runs on the settings
// store before the screen loads.
class MainScreen {
public:
    explicit MainScreen(std::function<void(platform::SettingsStore&)> stored = {})
    {
        std::string error;
        runtime = AppRuntime::launch(io, clock,
            { .dataDir = {},
                .memoryStore = true,
                .storm = { .resources = screenResources(), .audioOut = "null" },
                .wallClock = [this] { return wallStart + clock.now(); } },
            error, [&] {
                if (stored)
                    stored(ui::Application::shared().delegateAs<AppDelegate>()->store());
                screen = std::make_shared<ViewController>();
                return screen;
            });
        EXPECT_TRUE(runtime) << error;
    }

    platform::SettingsStore& store() { return runtime->store(); }
    AppDelegate& delegate() { return runtime->delegate(); }
    void advanceTo(double time) { clock.advance(time - clock.now()); }
    void pick(int kind) { screen->stormSlider->setSelectedIndex(kind - 1, ui::ChangeSource::User); }
    void press() { screen->playButton->sendActions(ui::ControlEvent::TouchUpInside); }

    // The wall clock the sleep timer reads: a fixed date, moving with the manual clock.
    static constexpr double wallStart = 1'797'000'000;

    boost::asio::io_context io;
    platform::ManualClock clock;
    std::unique_ptr<AppRuntime> runtime;
    std::shared_ptr<ViewController> screen;
};

inline double scaleAt(ui::View const& view, double time)
{
    return view.presentationAt(time).transform.scaleX;
}

}
