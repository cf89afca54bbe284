#include "screens/main/ViewController.h"

#include "app/AppDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/ModalPresentationStyle.h"
#include "screens/main/CustomStormPanel.h"
#include "screens/main/Menus.h"
#include "screens/main/PlayControl.h"
#include "screens/main/PopoverAnimations.h"
#include "screens/main/SleepTimerPanel.h"
#include "screens/main/StormSelector.h"
#include "screens/main/VolumePanel.h"
#include "screens/mixer/MixerViewController.h"
#include "screens/showcase/DesktopViewController.h"
#include "screens/welcome/welcomeViewController.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

namespace keys = settings::keys;

namespace {
constexpr double hintCloseDelay = 15.0;
constexpr double hintAppearDelay = 0.2;
}

ViewController::ViewController(ScreenContext context)
    : ui::ViewController(std::string(layoutName))
    , m_context(std::move(context))
    , m_selector(std::make_shared<StormSelector>(m_context))
    , m_custom(std::make_shared<CustomStormPanel>(m_context))
    , m_play(std::make_shared<PlayControl>(m_context, m_selector))
    , m_sleepTimer(std::make_shared<SleepTimerPanel>(m_context, m_play))
    , m_volume(std::make_shared<VolumePanel>(m_context))
    , m_menus(std::make_shared<Menus>(m_context, m_play, m_sleepTimer, m_volume))
{
}

ViewController::~ViewController() = default;

void ViewController::bind(ui::LayoutBindings& bindings)
{
    m_selector->bind(bindings);
    m_custom->bind(bindings);
    m_play->bind(bindings);
    m_sleepTimer->bind(bindings);
    m_volume->bind(bindings);
    m_menus->bind(bindings);
    bindings.outlet("startHelpText", m_startHelpText);
    bindings.outlet("isDesktopButton", m_isDesktopButton);
    bindings.action("isDesktopAction:", [this] { isDesktopAction(); });

    // The screens this one's segues present must be known before its layout loads.
    registerSegueDestinations();
}

void ViewController::viewDidLoad()
{
    auto& store = m_context.store;
    // The parts hold one another only as they must (weakly here): the screen's own picks mark
    // the play button at once, and the custom controls follow the kind shown.
    std::weak_ptr<PlayControl> const play = m_play;
    std::weak_ptr<CustomStormPanel> const custom = m_custom;
    m_selector->viewDidLoad({ .picked =
                                  [play] {
                                      if (auto held = play.lock())
                                          held->showPlaying(true);
                                  },
        .shown =
            [custom](int kind) {
                if (auto held = custom.lock())
                    held->showCustomControls(kind == 5);
            } });
    m_custom->viewDidLoad(m_selector->kind());
    m_sleepTimer->viewDidLoad();
    m_volume->viewDidLoad(*view());
    m_play->viewDidLoad();
    m_volume->saveALLvolumes();

    presentWelcomeOnFirstRun();

    // The start hint, once.
    if (!settings::read(store, keys::secondRun)) {
        settings::write(store, keys::secondRun, true);
        store.synchronize();
        popImage(m_startHelpText, false, hintCloseDelay, hintAppearDelay);
    }

    m_menus->viewDidLoad();

    m_isDesktopButton->setCornerRadius(20);
    m_isDesktopButton->setBorderWidth(1);
    m_isDesktopButton->setBorderColor(ui::Color::rgb(0, 0, 0, 0));
}

void ViewController::viewWillDisappear(bool animated)
{
    // The window's root screen is its own navigation stack: it stays observing while screens
    // are presented over it (the welcome video), and stops only when it is no longer the root.
    if (m_context.application.rootViewController().get() != this)
        m_sleepTimer->stopObserving();
    ui::ViewController::viewWillDisappear(animated);
}

void ViewController::prepareForSegue(ui::Segue& segue, ui::View* sender)
{
    if (segue.identifier == "volume")
        m_volume->storeMissingMixerLevels();
    ui::ViewController::prepareForSegue(segue, sender);
}

void ViewController::presentWelcomeOnFirstRun()
{
    auto& store = m_context.store;
    if (settings::read(store, keys::firstRun))
        return;
    // Stored and on disk before the screen shows: it is never shown twice, even if the app
    // ends while it plays.
    settings::write(store, keys::firstRun, true);
    store.synchronize();
    static_cast<void>(performSegue("welcomeScreen", view().get())); // logs its own failure
}

void ViewController::isDesktopAction()
{
    auto showcase = std::make_shared<DesktopViewController>(m_context);
    showcase->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    presentViewController(std::move(showcase), true);
}

void ViewController::registerSegueDestinations()
{
    auto& application = m_context.application;
    application.registerController(std::string(MixerViewController::controllerName),
        [context = m_context] { return std::make_shared<MixerViewController>(context); });
    application.registerController(
        "welcomeViewController", [context = m_context] { return std::make_shared<welcomeViewController>(context); });
}

}
