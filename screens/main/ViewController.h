#pragma once

#include <memory>
#include <string_view>

#include "app/ScreenContext.h"
#include "platform/ui/ViewController.h"

namespace nimbrel::ui {
class Button;
class Label;
}

namespace nimbrel {

class CustomStormPanel;
class Menus;
class PlayControl;
class SleepTimerPanel;
class StormSelector;
class VolumePanel;

// The main screen: a root controller owning one part per concern, each with its own outlets and
// state, bound by name to the same layout (resources/layouts/main.json):
//
//   StormSelector      storm selector, weather icon, caption and tint, lightning, particle effect
//   CustomStormPanel   the custom storm's settings and apply
//   PlayControl        play/stop and the three-second lock
//   SleepTimerPanel    the sleep-timer panel and the timer-active icon
//   VolumePanel        the rain volume panel, mixer levels, the hand-off to the mixer
//   Menus              the main menu, the pop-up menu's pages and share, about, help
//
// The root itself shows the start hint, presents the welcome screen on the very first start and
// the desktop showcase from its button, and makes the screens its segues present. The storm kind,
// the custom settings and the sleep-timer flag live in the settings store and in the controls;
// the screen keeps no other copy. It uses only what its context hands it. Main thread only.
class ViewController final : public ui::ViewController {
public:
    static constexpr std::string_view layoutName = "main";

    explicit ViewController(ScreenContext context);
    ~ViewController() override;

    void bind(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(ui::Segue& segue, ui::View* sender) override;

    // The parts, for what they expose (their actions); their views are their own.
    CustomStormPanel& customStorm() { return *m_custom; }
    SleepTimerPanel& sleepTimer() { return *m_sleepTimer; }
    VolumePanel& volume() { return *m_volume; }
    Menus& menus() { return *m_menus; }

private:
    // The welcome screen, on the very first start only.
    void presentWelcomeOnFirstRun();
    void isDesktopAction();
    void registerSegueDestinations();

    ScreenContext m_context;
    std::shared_ptr<StormSelector> m_selector;
    std::shared_ptr<CustomStormPanel> m_custom;
    std::shared_ptr<PlayControl> m_play;
    std::shared_ptr<SleepTimerPanel> m_sleepTimer;
    std::shared_ptr<VolumePanel> m_volume;
    std::shared_ptr<Menus> m_menus;
    std::shared_ptr<ui::Label> m_startHelpText;
    std::shared_ptr<ui::Button> m_isDesktopButton;
};

}
