/*
 * Makes the one running application reachable through a static pointer and holds the state its
 * screens share. A root controller is installed by loading its view, framing it and then inserting
 * it between the two appear callbacks. Requests to the pages wait in a queue until
 * takePageActions() empties it, while idiom, notice and volume are simply stored; these paths call
 * noteChange() so that the hub sees there is something to send.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/ChangeGeneration.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebAddress.h"
#include "platform/ui/Window.h"

namespace nimbrel::ui {

namespace {
Application* currentApplication = nullptr;
}

Application::Application(platform::RunLoop& loop, std::filesystem::path resourceDirectory)
    : m_loop(loop)
    , m_resourceDirectory(std::move(resourceDirectory))
{
    assert(!currentApplication && "one Application at a time");
    // Set before the window is made, so that code run by the window's constructor already finds
    // this application; the ids restart first for the same reason.
    currentApplication = this;
    resetViewIds();
    m_window = std::make_shared<Window>();
}

Application::~Application()
{
    // Released by hand while current() still works, for whatever the controller's destruction
    // runs. The window is a member and goes after this body, when current() is already null.
    m_rootViewController.reset();
    if (currentApplication == this)
        currentApplication = nullptr;
}

Application* Application::current()
{
    return currentApplication;
}

Application& Application::shared()
{
    assert(currentApplication && "no Application");
    return *currentApplication;
}

double Application::now() const
{
    return m_loop.now();
}

std::filesystem::path Application::layoutFile(std::string_view name) const
{
    return m_resourceDirectory / "layouts" / (std::string(name) + ".json");
}

platform::Status Application::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (!controller)
        return platform::Status::failure("no root view controller");
    // The screen is the root while its set-up runs: a screen it presents from there (the welcome
    // screen on the first start) finds it so.
    auto previous = std::exchange(m_rootViewController, controller);
    auto loaded = controller->loadViewIfNeeded();
    if (!loaded) {
        // Nothing has been taken out of the window yet, so putting the pointer back is enough to
        // keep the previous screen.
        m_rootViewController = std::move(previous);
        return loaded;
    }
    // Setting the same controller again must not remove the view that is about to be shown.
    if (previous && previous != m_rootViewController && previous->isViewLoaded())
        previous->view()->removeFromSuperview();
    auto view = m_rootViewController->view();
    view->setFrame(Rect { 0, 0, screenWidth, screenHeight });
    m_rootViewController->viewWillAppear(false);
    // Index 0 puts the root before whatever else the window's list of subviews already holds.
    m_window->insertSubview(view, 0);
    m_rootViewController->viewDidAppear(false);
    screenDidAppear(*m_rootViewController);
    return platform::Done {};
}

void Application::screenDidAppear(ViewController& controller)
{
    if (m_screenAppeared)
        m_screenAppeared(controller);
}

void Application::registerController(std::string name, ControllerFactory factory)
{
    m_controllers[std::move(name)] = std::move(factory);
}

bool Application::hasController(std::string_view name) const
{
    return m_controllers.find(name) != m_controllers.end();
}

std::shared_ptr<ViewController> Application::makeController(std::string_view name) const
{
    auto it = m_controllers.find(name);
    // The factory runs on each call; an unknown name gives null, which the caller has to handle.
    return it == m_controllers.end() ? nullptr : it->second();
}

void Application::openURL(std::string const& url)
{
    // Logged without its query: a configured address may carry an access value.
    auto const logged = url.substr(0, url.find('?'));
    // The check comes before the page count, so a refused address is never queued. Only the log
    // text is cut at the first '?': "a?k=1" is logged as "a", but queued whole.
    if (!isOpenableAddress(url)) {
        platform::log("The address \"" + platform::escapedForLog(logged)
            + "\" is not an http or https address; nothing is opened");
        return;
    }
    if (m_connectedPages == 0) {
        platform::log("open URL (no page connected): " + logged);
        return;
    }
    m_pageActions.push_back(PageAction { PageAction::Kind::OpenUrl, url, {}, {} });
    noteChange();
}

void Application::share(ShareItems items)
{
    if (!isOpenableAddress(items.url))
        items.url.clear();
    if (m_connectedPages == 0) {
        platform::log("share (no page connected): " + items.text + " " + items.url);
        return;
    }
    m_pageActions.push_back(
        PageAction { PageAction::Kind::Share, std::move(items.url), std::move(items.text), std::move(items.image) });
    noteChange();
}

void Application::setIdiom(Idiom idiom)
{
    // An idiom not yet reported differs from both values, so the first report always gets through;
    // repeated equal reports wake no observer.
    if (m_idiom == idiom)
        return;
    m_idiom = idiom;
    noteChange();
    m_idiomObservers.notify();
}

platform::Subscription Application::observeIdiom(std::function<void()> observer)
{
    return m_idiomObservers.add(std::move(observer));
}

void Application::setNotice(std::string notice)
{
    if (m_notice == notice)
        return;
    m_notice = std::move(notice);
    noteChange();
}

void Application::setOutputVolume(double volume, ChangeSource source)
{
    // The handler below receives the clamped value: 1.4 is stored and passed on as 1.
    m_outputVolume = std::clamp(volume, 0.0, 1.0);
    noteChange();
    if (source == ChangeSource::User && m_outputVolumeHandler)
        m_outputVolumeHandler(m_outputVolume);
}

std::vector<PageAction> Application::takePageActions()
{
    // Leaves an empty queue behind, so each action is handed out once and the caller must pass it
    // to every page.
    return std::exchange(m_pageActions, {});
}

}
