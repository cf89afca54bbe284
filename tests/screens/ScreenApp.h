#pragma once

// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/AppRuntime.h"
#include "engine/StormFixtures.h"
#include "platform/runloop/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "screens/main/ViewController.h"

namespace nimbrel::testing {

// The fixture bank with the app's hand-written resources (layouts, weather pages, images) beside
// it and, with `withVideo` and `withEffects`, the welcome video and the particle effect files the
// build made.
inline std::filesystem::path screenResources(bool withVideo, bool withEffects = false)
{
    namespace fs = std::filesystem;
    auto const bank = FixtureBank::directory();
    fs::path const root = bank.parent_path()
        / (bank.filename().string() + (withVideo ? "-screens-video" : "-screens-still")
            + (withEffects ? "-effects" : ""));
    std::error_code error;
    fs::create_directories(root, error);
    for (auto const& entry : fs::directory_iterator(bank))
        fs::create_symlink(entry.path(), root / entry.path().filename(), error);
    for (auto const* folder : { "layouts", "www", "images" })
        fs::create_directory_symlink(fs::path(NIMBREL_SOURCE_DIR) / "resources" / folder, root / folder, error);
    auto const built
        = [&](char const* file) { fs::create_symlink(fs::path(NIMBREL_RESOURCE_DIR) / file, root / file, error); };
    if (withVideo)
        built("welcomeVideoE.mov");
    if (withEffects)
        for (auto const* file : { "falling boxes.ped", "falling boxes ipad.ped" })
            built(file);
    return root;
}

// The app as `nimbrel run` starts it, on the manual clock, with the main screen as its root.
// Settings live in memory unless a data folder is given; `stored` runs on the store before the
// main screen loads.
class ScreenApp {
public:
    struct Options {
        bool withVideo { true };
        bool withEffects { false };
        std::filesystem::path dataDir {};
        std::function<void(platform::SettingsStore&)> stored {};
    };

    explicit ScreenApp(Options options)
    {
        auto launched = AppRuntime::launch(io, clock,
            { .dataDir = options.dataDir,
                .memoryStore = options.dataDir.empty(),
                .storm = { .resources = screenResources(options.withVideo, options.withEffects), .audioOut = "null" },
                .wallClock = [this] { return wallStart + clock.now(); } },
            [&] {
                if (options.stored)
                    options.stored(ui::Application::shared().delegateAs<AppDelegate>()->store());
                screen = std::make_shared<ViewController>();
                return screen;
            });
        EXPECT_TRUE(launched) << launched.error();
        if (launched)
            runtime = std::move(*launched);
    }
    ScreenApp()
        : ScreenApp(Options {})
    {
    }

    platform::SettingsStore& store() { return runtime->store(); }
    ui::Application& application() { return runtime->application(); }
    void advanceTo(double time) { clock.advance(time - clock.now()); }
    double now() const { return clock.now(); }

    // The wall clock the sleep timer reads: a fixed date, moving with the manual clock.
    static constexpr double wallStart = 1'797'000'000;

    boost::asio::io_context io;
    platform::ManualClock clock;
    std::unique_ptr<AppRuntime> runtime;
    std::shared_ptr<ViewController> screen;
};

// The first view named `name` in the tree under `root` (depth first), or null.
inline std::shared_ptr<ui::View> findView(std::shared_ptr<ui::View> const& root, std::string_view name)
{
    if (root->name() == name)
        return root;
    for (auto const& subview : root->subviews()) {
        if (auto found = findView(subview, name))
            return found;
    }
    return nullptr;
}

}
