// The main menu (the menu button swaps the play button for four item buttons and closes again by
// itself after ten seconds), the pop-up menu's pages, share and pop-overs, and the help topics.

#include "screens/main/Menus.h"

#include <array>
#include <filesystem>
#include <string_view>

#include "app/AppDelegate.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/main/PlayControl.h"
#include "screens/main/PopoverAnimations.h"
#include "screens/main/SleepTimerPanel.h"
#include "screens/main/VolumePanel.h"
#include "settings/PageAddresses.h"

namespace nimbrel {

namespace keys = settings::keys;
namespace defaults = settings::defaults;

namespace {

constexpr double menuAutoCloseSeconds = 10.0;
// Seconds between neighbouring items: the four start at 0, 0.05, 0.1 and 0.15.
constexpr double itemStagger = 0.05;
// Slightly longer than the 0.15 seconds after which the last item starts to close, so the play
// button returns behind them. Only the automatic close uses it; closing by hand passes 0.
constexpr double playButtonReturnDelay = 0.2;

struct HelpTopic {
    std::string_view title;
    std::string_view text;
};

// The index is the tag of the sender that asks for help, so reordering the topics means changing
// those tags too: 0 is the storm type, 4 the general text.
constexpr std::array<HelpTopic, 5> helpTopics { {
    { "Storm Type",
        "This is the type of storm and how it will hit its peak. Ranging from a rolling thunder storm to a gentle "
        "drizzle." },
    { "Storm cycle",
        "The cycle length of the storm. Naturally storms are not all the same. Stick to Infinite for best effect." },
    { "Thunder Intensity",
        "How loud and often thunder claps happens. Does the sound of thunder wake you up ? Set it to rarely." },
    { "Preset Moods",
        "If you want to have a storm and rain based on how you feel? You can let us do the work for you." },
    { "Adjust Storm",
        "On this page you can adjust various settings for the storms using sliders. These are remembered for the next "
        "time you start a storm." },
} };

constexpr std::string_view shareText = "You should check out Nimbrel, amazing relaxing rain app";
// Relative to the resource directory.
constexpr std::string_view shareImage = "images/shareicon.png";

}

Menus::Menus(ScreenContext context, std::shared_ptr<PlayControl> play, std::shared_ptr<SleepTimerPanel> sleepTimer,
    std::shared_ptr<VolumePanel> volume)
    : m_context(std::move(context))
    , m_play(std::move(play))
    , m_sleepTimer(std::move(sleepTimer))
    , m_volume(std::move(volume))
{
}

void Menus::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("menuButton", menuButton);
    bindings.outlet("timerButton", timerButton);
    bindings.outlet("waterButton", waterButton);
    bindings.outlet("volumeButton", volumeButton);
    bindings.outlet("starButton", starButton);
    bindings.outlet("ticketsButton", ticketsButton);
    bindings.outlet("popupBackgroundView", popupBackgroundView);
    bindings.outlet("popover", popover);
    bindings.outlet("waterDropView", waterDropView);
    bindings.outlet("waterDropViewPopover", waterDropViewPopover);
    bindings.outlet("helpView", helpView);
    bindings.outlet("helpViewInternal", helpViewInternal);
    bindings.outlet("helpViewText", helpViewText);
    bindings.outlet("helpViewDescription", helpViewDescription);
    bindings.action("menuButton:", [this] { menuButtonAction(); });
    bindings.action("menuButtonActions:", [this](ui::View& sender) { menuButtonActions(sender); });
    bindings.action("popupMenuAction:", [this](ui::View& sender) { popupMenuAction(sender); });
    bindings.action("toggleAboutMenu", [this] { toggleAboutMenu(); });
    bindings.action("toggleWaterDropViewMenu", [this] { toggleWaterDropViewMenu(); });
    bindings.action("showHelpView:", [this](ui::View& sender) { showHelpView(sender); });
    bindings.action("closeHelpView:", [this] { closeHelpView(); });
}

// Decided once per call: an access value stored later does not enable the button until this runs
// again.
void Menus::viewDidLoad()
{
    ticketsButton->setEnabled(settings::ticketsPageAddress(m_context.store).ok());
}

void Menus::menuButtonAction()
{
    // The button's selected state is the sole record here of whether the menu is open, so each
    // path that opens or closes it must set that state.
    if (menuButton->isSelected()) {
        menuButton->setSelected(false);
        m_play->showAfterMenu(0);
        closeMenuItems();
        return;
    }
    menuButton->setSelected(true);
    m_play->hideForMenu();
    popImage(volumeButton, true, 0, 0);
    popImage(waterButton, true, 0, itemStagger);
    popImage(timerButton, true, 0, 2 * itemStagger);
    popImage(starButton, true, 0, 3 * itemStagger);
    // Never cancelled: an earlier opening's close still comes when its ten seconds are up.
    auto self = shared_from_this();
    // The timer's copy of self keeps this object alive until it fires, and shared_from_this
    // requires that a shared_ptr already owns the object. Opened at 0 seconds, closed at 4 and
    // opened again at 6, the menu closes at 10 through the first timer, and hideMenu runs once
    // more at 16.
    m_context.loop.scheduleTimer(menuAutoCloseSeconds, false, [self](platform::Timer&) { self->hideMenu(); });
}

// Does not ask whether the menu is open, since the timer may fire after a close by hand. Whatever
// is called here must therefore tolerate items that are already closed and a play button that is
// already back.
void Menus::hideMenu()
{
    menuButton->setSelected(false);
    m_play->showAfterMenu(playButtonReturnDelay);
    closeMenuItems();
}

void Menus::closeMenuItems()
{
    // In reverse of their opening: the star first, the volume item last.
    closeView(starButton, false, 0);
    closeView(timerButton, false, itemStagger);
    closeView(waterButton, false, 2 * itemStagger);
    closeView(volumeButton, false, 3 * itemStagger);
}

// The sender's tag picks the action, and other tags do nothing. The menu is not closed here; it
// stays until the menu button or the timer closes it.
void Menus::menuButtonActions(ui::View& sender)
{
    switch (sender.tag()) {
    case 1:
        m_sleepTimer->cancelTimer();
        break;
    case 2:
        toggleWaterDropViewMenu();
        break;
    case 3:
        m_sleepTimer->toggleTimerMenu();
        break;
    case 4:
        m_volume->toggleVolumeMenu();
        break;
    default:
        break;
    }
}

// These tags are numbered apart from those in menuButtonActions: the water drop view is 6 here and
// 2 there, the volume menu 7 here and 4 there. Addresses are looked up at each tap, not kept.
void Menus::popupMenuAction(ui::View& sender)
{
    auto const& store = m_context.store;
    auto& application = m_context.application;
    // Read as unsigned: a negative tag matches nothing.
    switch (static_cast<unsigned long>(sender.tag())) {
    case 0:
        application.openURL(settings::pageAddress(store, keys::storePageAddress, defaults::storePageAddress));
        break;
    case 1:
        // Looked up again although viewDidLoad disables the button without an address, because the
        // stored value may have changed since. On failure nothing opens and only the log tells.
        if (auto const address = settings::ticketsPageAddress(store))
            application.openURL(*address);
        else
            platform::log("the tickets page needs a four-digit ticketsAccessValue in the settings");
        break;
    case 2:
        application.openURL(settings::pageAddress(store, keys::makerPageAddress, defaults::makerPageAddress));
        break;
    case 3:
        shareApplication();
        break;
    case 4:
    case 5:
        toggleAboutMenu();
        break;
    case 6:
        toggleWaterDropViewMenu();
        break;
    case 7:
        m_volume->toggleVolumeMenu();
        break;
    default:
        break;
    }
}

void Menus::shareApplication()
{
    // The image starts empty, so text and address are still shared when the picture is missing.
    ui::ShareItems items { std::string(shareText),
        settings::pageAddress(m_context.store, keys::appPageAddress, defaults::appPageAddress), {} };
    std::error_code error;
    // With an error_code this overload returns false for a missing or unreadable file instead of
    // throwing, which is why error is not looked at. The test uses the full path, but the item
    // receives the relative name.
    if (std::filesystem::is_regular_file(m_context.resources / shareImage, error))
        items.image = std::string(shareImage);
    m_context.application.share(std::move(items));
}

void Menus::toggleAboutMenu()
{
    togglePopover(popupBackgroundView, popover);
}

void Menus::toggleHelpViewMenu()
{
    togglePopover(helpView, helpViewInternal);
}

void Menus::toggleWaterDropViewMenu()
{
    togglePopover(waterDropView, waterDropViewPopover);
}

void Menus::showHelpView(ui::View& sender)
{
    auto const tag = sender.tag();
    // A tag outside 0 to 4 leaves the previous texts in place, yet the view is still toggled
    // below. The texts are set first so that the view opens with its topic already in it.
    if (tag >= 0 && static_cast<std::size_t>(tag) < helpTopics.size()) {
        helpViewText->setText(std::string(helpTopics[static_cast<std::size_t>(tag)].title));
        helpViewDescription->setText(std::string(helpTopics[static_cast<std::size_t>(tag)].text));
    }
    toggleHelpViewMenu();
}

void Menus::closeHelpView()
{
    // The same toggle that showHelpView uses, so this closes the view only if it is open; called
    // while it is hidden, it would open it with the texts last set.
    toggleHelpViewMenu();
}

}
