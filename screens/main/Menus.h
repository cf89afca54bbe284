#pragma once

#include <memory>

#include "app/ScreenContext.h"

namespace nimbrel::ui {
class Button;
class Label;
class LayoutBindings;
class View;
}

namespace nimbrel {

class PlayControl;
class SleepTimerPanel;
class VolumePanel;

// The main menu (the menu button swaps the play button for four item buttons and closes again by
// itself after ten seconds), the pop-up menu's pages, share and pop-overs (about, water drops),
// and the help topics. Main thread only.
class Menus : public std::enable_shared_from_this<Menus> {
public:
    Menus(ScreenContext context, std::shared_ptr<PlayControl> play, std::shared_ptr<SleepTimerPanel> sleepTimer,
        std::shared_ptr<VolumePanel> volume);

    void bind(ui::LayoutBindings& bindings);
    // The support entry stays disabled until an access value is configured.
    void viewDidLoad();

    // The actions, by the sender's tag where the layout gives one.
    // menuButton: opens the menu, or closes it.
    void menuButtonAction();
    // menuButtonActions: 1 cancels the sleep timer, 2 water drops, 3 the timer panel, 4 volume.
    void menuButtonActions(ui::View& sender);
    // popupMenuAction: 0 store page, 1 tickets, 2 maker page, 3 share, 4-5 about, 6 water drops,
    // 7 volume.
    void popupMenuAction(ui::View& sender);
    // showHelpView: the topic of the tag (an unknown tag keeps the topic shown) and the help
    // pop-over toggled; closeHelpView closes it.
    void showHelpView(ui::View& sender);
    void closeHelpView();

private:
    void hideMenu();
    void closeMenuItems();
    void shareApplication();
    void toggleAboutMenu();
    void toggleHelpViewMenu();
    void toggleWaterDropViewMenu();

    ScreenContext m_context;
    std::shared_ptr<PlayControl> m_play;
    std::shared_ptr<SleepTimerPanel> m_sleepTimer;
    std::shared_ptr<VolumePanel> m_volume;
    std::shared_ptr<ui::Button> menuButton;
    std::shared_ptr<ui::Button> timerButton;
    std::shared_ptr<ui::Button> waterButton;
    std::shared_ptr<ui::Button> volumeButton;
    std::shared_ptr<ui::Button> starButton;
    std::shared_ptr<ui::Button> ticketsButton;
    std::shared_ptr<ui::View> popupBackgroundView;
    std::shared_ptr<ui::View> popover;
    std::shared_ptr<ui::View> waterDropView;
    std::shared_ptr<ui::View> waterDropViewPopover;
    std::shared_ptr<ui::View> helpView;
    std::shared_ptr<ui::View> helpViewInternal;
    std::shared_ptr<ui::Label> helpViewText;
    std::shared_ptr<ui::Label> helpViewDescription;
};

}
