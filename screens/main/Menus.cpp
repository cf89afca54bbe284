// The main menu (the menu button swaps the play button for four item buttons and closes again by
// itself after ten seconds), the pop-up menu's pages, share and pop-overs, and the help topics.

#include <array>
#include <filesystem>
#include <string_view>

#include "app/AppDelegate.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/main/ViewController.h"
#include "settings/PageAddresses.h"

namespace nimbrel {

namespace keys = settings::keys;
namespace defaults = settings::defaults;

namespace {

constexpr double menuAutoCloseSeconds = 10.0;
constexpr double itemStagger = 0.05;
constexpr double playButtonReturnDelay = 0.2;

struct HelpTopic {
    std::string_view title;
    std::string_view text;
};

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

constexpr std::string_view shareText = "You should check out Nimbrel, amazing realaxing rain iPhone App";
constexpr std::string_view shareImage = "images/shareicon.png";

}

void ViewController::menuButtonAction(ui::View& /*sender*/)
{
    if (menuButton->isSelected()) {
        menuButton->setSelected(false);
        popImage(playButton, true, 0, 0);
        closeMenuItems();
        return;
    }
    menuButton->setSelected(true);
    closeView(playButton, false, 0);
    popImage(volumeButton, true, 0, 0);
    popImage(waterButton, true, 0, itemStagger);
    popImage(timerButton, true, 0, 2 * itemStagger);
    popImage(starButton, true, 0, 3 * itemStagger);
    // Never cancelled: an earlier opening's close still comes when its ten seconds are up.
    auto self = std::static_pointer_cast<ViewController>(shared_from_this());
    ui::Application::shared().runLoop().scheduleTimer(
        menuAutoCloseSeconds, false, [self](platform::Timer&) { self->hideMenu(); });
}

void ViewController::hideMenu()
{
    menuButton->setSelected(false);
    popImage(playButton, true, 0, playButtonReturnDelay);
    closeMenuItems();
}

void ViewController::closeMenuItems()
{
    // In reverse of their opening: the star first, the volume item last.
    closeView(starButton, false, 0);
    closeView(timerButton, false, itemStagger);
    closeView(waterButton, false, 2 * itemStagger);
    closeView(volumeButton, false, 3 * itemStagger);
}

void ViewController::menuButtonActions(ui::View& sender)
{
    switch (sender.tag()) {
    case 1:
        toggleTimerMenu();
        // Only the timer ends: the storm plays on, and so the play button keeps its state.
        m_cancellingTimer = true;
        engine().killTimer();
        m_cancellingTimer = false;
        timerActive->setHidden(true);
        showTimerStopTime();
        break;
    case 2:
        toggleWaterDropViewMenu();
        break;
    case 3:
        toggleTimerMenu();
        break;
    case 4:
        toggleVolumeMenu();
        break;
    default:
        break;
    }
}

void ViewController::popupMenuAction(ui::View& sender)
{
    auto const& store = engine().store();
    auto& application = ui::Application::shared();
    // Read as unsigned: a negative tag matches nothing.
    switch (static_cast<unsigned long>(sender.tag())) {
    case 0:
        application.openURL(settings::pageAddress(store, keys::storePageAddress, defaults::storePageAddress));
        break;
    case 1:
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
        toggleVolumeMenu();
        break;
    default:
        break;
    }
}

void ViewController::shareApplication()
{
    auto& application = ui::Application::shared();
    ui::ShareItems items { std::string(shareText),
        settings::pageAddress(engine().store(), keys::appPageAddress, defaults::appPageAddress), {} };
    std::error_code error;
    if (std::filesystem::is_regular_file(application.resourceDirectory() / shareImage, error))
        items.image = std::string(shareImage);
    application.share(std::move(items));
}

void ViewController::toggleAboutMenu()
{
    togglePopover(popupBackgroundView, popover);
}

void ViewController::toggleHelpViewMenu()
{
    togglePopover(helpView, helpViewInternal);
}

void ViewController::toggleWaterDropViewMenu()
{
    togglePopover(waterDropView, waterDropViewPopover);
}

void ViewController::showHelpView(ui::View& sender)
{
    auto const tag = sender.tag();
    if (tag >= 0 && static_cast<std::size_t>(tag) < helpTopics.size()) {
        helpViewText->setText(std::string(helpTopics[static_cast<std::size_t>(tag)].title));
        helpViewDescription->setText(std::string(helpTopics[static_cast<std::size_t>(tag)].text));
    }
    toggleHelpViewMenu();
}

void ViewController::closeHelpView(ui::View& /*sender*/)
{
    toggleHelpViewMenu();
}

}
