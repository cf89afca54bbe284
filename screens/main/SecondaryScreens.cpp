// The screens the main screen presents: the welcome screen on the very first start (through the
// layout's "welcomeScreen" segue) and the desktop showcase from the desktop button.

#include "app/AppDelegate.h"
#include "platform/ui/ModalPresentationStyle.h"
#include "screens/main/ViewController.h"
#include "screens/showcase/DesktopViewController.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace keys = settings::keys;

void ViewController::presentWelcomeOnFirstRun()
{
    auto& store = engine().store();
    if (settings::read(store, keys::firstRun))
        return;
    // Stored and on disk before the screen shows: it is never shown twice, even if the app
    // ends while it plays.
    settings::write(store, keys::firstRun, true);
    store.synchronize();
    static_cast<void>(performSegue("welcomeScreen", view().get())); // logs its own failure
}

void ViewController::isDesktopAction(ui::View& /*sender*/)
{
    auto showcase = std::make_shared<DesktopViewController>();
    showcase->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    presentViewController(std::move(showcase), true);
}

}
