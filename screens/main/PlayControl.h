#pragma once

#include <memory>

#include "app/AppDelegate.h"
#include "app/ScreenContext.h"

namespace nimbrel::ui {
class ActivityIndicator;
class Button;
class LayoutBindings;
class View;
}

namespace nimbrel {

class StormSelector;

// The play button: starts the storm kind the selector shows, or stops all sound and locks itself
// for three seconds behind an overlay with a busy indicator. It shows whether a storm plays,
// whoever started or stopped it (the desktop's media keys too). Main thread only.
class PlayControl : public std::enable_shared_from_this<PlayControl> {
public:
    PlayControl(ScreenContext context, std::shared_ptr<StormSelector> selector);

    void bind(ui::LayoutBindings& bindings);
    // The lock overlay and its busy indicator; the button shows what plays now and from now on.
    void viewDidLoad();

    // playButtonAction: the button's press.
    void playButtonAction();
    // The button shows a storm playing (or not) without anything starting or stopping.
    void showPlaying(bool playing);
    // The menu hides the button while its items show, and brings it back after `delay`.
    void hideForMenu();
    void showAfterMenu(double delay);

private:
    void disabledButtonPlayButton();

    ScreenContext m_context;
    std::shared_ptr<StormSelector> m_selector;
    std::shared_ptr<ui::Button> playButton;
    std::shared_ptr<ui::View> soundchangeView;
    std::shared_ptr<ui::View> customStormReseting;
    std::shared_ptr<ui::ActivityIndicator> m_activityIndicatorView;
    platform::Subscription m_playbackObservation;
};

}
