#pragma once

#include <functional>

#include "app/AppDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/SegmentedControl.h"
#include "screens/ScreenApp.h"

namespace nimbrel::testing {

// The app on the manual clock with the main screen as its root (no welcome video: a first start
// shows the welcome screen's still); `stored` runs on the settings store before the screen loads.
class MainScreen : public ScreenApp {
public:
    explicit MainScreen(std::function<void(platform::SettingsStore&)> stored = {})
        : ScreenApp({ .withVideo = false, .stored = std::move(stored) })
    {
    }

    AppDelegate& delegate() { return runtime->delegate(); }
    void pick(int kind) { screen->stormSlider->setSelectedIndex(kind - 1, ui::ChangeSource::User); }
    void press() { screen->playButton->sendActions(ui::ControlEvent::TouchUpInside); }
};

inline double scaleAt(ui::View const& view, double time)
{
    return view.presentationAt(time).transform.scaleX;
}

}
