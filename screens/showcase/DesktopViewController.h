#pragma once

#include <memory>
#include <string_view>

#include "app/ScreenContext.h"
#include "platform/ui/ViewController.h"

namespace nimbrel::platform {
class Random;
class Timer;
}
namespace nimbrel::ui {
class ImageView;
class View;
}

namespace nimbrel {

// The desktop showcase: a weather animation of rain with lightning, streaks of water falling
// over it (WaterController), a desktop picture that swells and springs back, and an app button
// that opens the desktop application's page. The main screen presents it as a page sheet; its
// layout is resources/layouts/DesktopViewController.json.
//
// The water controller is held by its repeating spawn timer alone; the screen keeps the timers
// weakly and invalidates them once it has been dismissed (or when it goes), so no drops are
// spawned for a screen nobody sees. It reads the desktop page's address from the settings and
// touches nothing else. Main thread only.
class DesktopViewController final : public ui::ViewController {
public:
    static constexpr std::string_view layoutName = "DesktopViewController";
    static constexpr double spawnInterval = 0.2;
    static constexpr double firstSpawnDelay = 0.1;
    // The picture: after 2 s it swells to 2.5 times its size on a loose spring over 4 s, then
    // springs back over 2 s.
    static constexpr double swellDelay = 2.0;
    static constexpr double swellDuration = 4.0;
    static constexpr double swellScale = 2.5;
    static constexpr double swellDamping = 0.1;
    static constexpr double returnDuration = 2.0;
    static constexpr double returnDamping = 0.8;
    static constexpr double springVelocity = 0.5;

    // The drops draw from the context's random source.
    explicit DesktopViewController(ScreenContext context);
    ~DesktopViewController() override;

    void bind(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // The app button's tap: opens the configured desktop page when it is an http(s) address.
    void openApp();
    // Dismisses the screen, animated.
    void closeView();

    // Outlets, as the layout names them.
    std::shared_ptr<ui::ImageView> desktopImage;
    std::shared_ptr<ui::View> weatherView;
    std::shared_ptr<ui::ImageView> macAppButton;

private:
    void startDrops();
    void animateDesktopImage();
    void stopDrops();

    ScreenContext m_context;
    std::weak_ptr<platform::Timer> m_spawnTimer;
    std::weak_ptr<platform::Timer> m_firstSpawn;
};

}
