/*
 * Runs a screen's life: it loads the view on demand, and puts other screens over this one and
 * takes them away again. A presenter owns the screen it presents through m_presented, and that
 * screen points back through a plain m_presenting; both links last until the dismissal ends.
 * Presenting and dismissing each have a closing half that runs at once or when the animation
 * completes. Until then m_transitioning turns away further requests. Segues end in the same
 * presentation path.
 */
#include "platform/ui/ViewController.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include "platform/log/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace nimbrel::ui {

static Rect fullScreen()
{
    return Rect { 0, 0, Application::screenWidth, Application::screenHeight };
}

ViewController::ViewController(std::string layoutName)
    : m_layoutName(std::move(layoutName))
{
}

ViewController::~ViewController() = default;

std::string ViewController::screenName() const
{
    char const* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Drops the namespaces, and any template arguments' with them.
    auto const open = name.find('<');
    // Searching back from the '<' passes over any "::" in the template arguments: a::List<b::Row>
    // gives List<b::Row>.
    auto const colons = name.rfind("::", open);
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

void ViewController::bind(LayoutBindings&)
{
}
void ViewController::viewWillAppear(bool)
{
}
void ViewController::viewDidAppear(bool)
{
}
void ViewController::viewWillDisappear(bool)
{
}
void ViewController::viewDidDisappear(bool)
{
}
void ViewController::prepareForSegue(Segue&, View*)
{
}

platform::Status ViewController::loadViewIfNeeded()
{
    if (m_view)
        return platform::Done {};
    auto* application = Application::current();
    std::filesystem::path file = m_layoutFile;
    if (file.empty() && !m_layoutName.empty()) {
        if (!application)
            return platform::Status::failure("no application to find the layout '" + m_layoutName + "' in");
        file = application->layoutFile(m_layoutName);
    }
    if (file.empty()) {
        // m_view is set before viewDidLoad, here and below, so a view() call inside the hook
        // returns it and does not load again.
        m_view = std::make_shared<View>(fullScreen());
        viewDidLoad();
        return platform::Done {};
    }

    LayoutBindings bindings;
    bindings.isKnownController = [](std::string_view name) {
        auto* current = Application::current();
        return current && current->hasController(name);
    };
    // Held weakly so that the closure does not keep the screen alive; once the screen is gone, a
    // tap does nothing.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    bindings.performSegue = [weakSelf](std::string const& identifier, View& sender) {
        // A segue that cannot be performed logs why; a tap has no one else to tell.
        if (auto self = weakSelf.lock())
            static_cast<void>(self->performSegue(identifier, &sender));
    };
    bind(bindings);
    NIMBREL_TRY(auto layout, LayoutLoader::load(file, bindings));
    m_view = layout.root;
    m_segues = std::move(layout.segues);
    viewDidLoad();
    return platform::Done {};
}

std::shared_ptr<View> const& ViewController::view()
{
    if (!m_view) {
        // A failed load leaves an empty view, without a viewDidLoad call. As m_view is then set,
        // the layout is not tried again.
        if (auto status = loadViewIfNeeded(); !status) {
            platform::log(status.error());
            m_view = std::make_shared<View>(fullScreen());
        }
    }
    return m_view;
}

void ViewController::presentViewController(
    std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion)
{
    // A controller that already has a presenter must be dismissed before it can be presented
    // again. The early returns here and below drop the completion.
    if (!controller || controller.get() == this || controller->m_presenting)
        return;
    if (m_presented || m_transitioning) {
        platform::log("a screen is already presented; the presentation is ignored");
        return;
    }
    // Loaded before view() is asked for, since view() would hide a failure behind a blank screen.
    if (auto status = controller->loadViewIfNeeded(); !status) {
        platform::log(status.error());
        return;
    }
    auto& window = *Application::shared().window();
    auto const style = controller->m_presentationStyle;
    bool const covers = style == ModalPresentationStyle::FullScreen;

    Rect target = fullScreen();
    auto const& presentedView = controller->view();
    if (style == ModalPresentationStyle::PageSheet) {
        target.y = pageSheetTop;
        target.height -= pageSheetTop;
        presentedView->setCornerRadius(10);
        presentedView->setClipsToBounds(true);
        controller->m_dimmingView = std::make_shared<View>(fullScreen());
        controller->m_dimmingView->setBackgroundColor(Color::black());
        controller->m_dimmingView->setAlpha(animated ? 0 : dimmingAlpha);
        window.addSubview(controller->m_dimmingView);
    }
    Rect start = target;
    if (animated)
        start.y = Application::screenHeight;
    // Set outside the animation block, so the slide starts here: just below the screen when
    // animated, otherwise already in place.
    presentedView->setFrame(start);

    m_presented = controller;
    controller->m_presenting = this;
    m_transitioning = true;
    controller->viewWillAppear(animated);
    // A page sheet leaves this screen in view, so only a full-screen one sends it the disappear
    // calls.
    if (covers)
        viewWillDisappear(animated);
    window.addSubview(presentedView);

    if (!animated) {
        finishPresentation(completion);
        return;
    }
    auto self = shared_from_this();
    auto dimming = controller->m_dimmingView;
    // The completion's shared pointer keeps this screen alive until the slide ends. The finished
    // flag is ignored because a cancelled slide must still clear m_transitioning.
    View::animate(
        presentationDuration, 0, AnimationCurve::EaseOut,
        [&] {
            presentedView->setFrame(target);
            if (dimming)
                dimming->setAlpha(dimmingAlpha);
        },
        [self, completion](bool) { self->finishPresentation(completion); });
}

void ViewController::finishPresentation(std::function<void()> const& completion)
{
    // Cleared before the hooks and the completion, so they can already dismiss the new screen. The
    // local copy of m_presented keeps that screen alive if they do.
    m_transitioning = false;
    auto presented = m_presented;
    if (!presented)
        return;
    bool const covers = presented->m_presentationStyle == ModalPresentationStyle::FullScreen;
    if (covers && m_view) {
        // Removed only now, as it could still be seen during the slide. m_view keeps it alive, and
        // dismissPresented puts it back when it finds no superview.
        m_view->removeFromSuperview();
        viewDidDisappear(true);
    }
    presented->viewDidAppear(true);
    if (auto* application = Application::current())
        application->screenDidAppear(*presented);
    if (completion)
        completion();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // With A presenting B and B presenting C, a call on B closes C and leaves B; a call on C also
    // closes C, through B.
    if (m_presented) {
        dismissPresented(animated, std::move(completion));
        return;
    }
    if (m_presenting)
        m_presenting->dismissPresented(animated, std::move(completion));
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion)
{
    if (!m_presented || m_transitioning)
        return;
    auto presented = m_presented;
    // A screen further up goes first, without animation, so that it does not stay in the window
    // after its presenter has left.
    if (presented->m_presented)
        presented->dismissPresented(false, {});
    auto& window = *Application::shared().window();
    bool const covers = presented->m_presentationStyle == ModalPresentationStyle::FullScreen;
    auto const& presentedView = presented->view();

    m_transitioning = true;
    presented->viewWillDisappear(animated);
    if (covers && m_view && !m_view->superview()) {
        // Back under the screen that covered it.
        auto const& siblings = window.subviews();
        // Inserting at the presented view's index pushes that view up: if it was at 1, this view
        // takes 1 and it moves to 2, so the slide uncovers this view. If it is not found, this
        // view is appended.
        std::size_t index = siblings.size();
        for (std::size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i] == presentedView)
                index = i;
        }
        window.insertSubview(m_view, index);
        viewWillAppear(animated);
    }

    auto self = shared_from_this();
    // The links are undone before the hooks and the completion run, so these can present another
    // screen at once. The captured pointer keeps the dismissed screen alive through its
    // viewDidDisappear after m_presented lets go.
    auto finish = [self, presented, covers, completion](bool) {
        self->m_transitioning = false;
        presented->view()->removeFromSuperview();
        if (presented->m_dimmingView) {
            presented->m_dimmingView->removeFromSuperview();
            presented->m_dimmingView.reset();
        }
        presented->m_presenting = nullptr;
        if (self->m_presented == presented)
            self->m_presented.reset();
        presented->viewDidDisappear(true);
        if (covers) {
            self->viewDidAppear(true);
            if (auto* application = Application::current())
                application->screenDidAppear(*self);
        }
        if (completion)
            completion();
    };
    if (!animated) {
        finish(true);
        return;
    }
    auto dimming = presented->m_dimmingView;
    View::animate(
        dismissalDuration, 0, AnimationCurve::EaseIn,
        [&] {
            auto frame = presentedView->modelFrame();
            frame.y = Application::screenHeight;
            presentedView->setFrame(frame);
            if (dimming)
                dimming->setAlpha(0);
        },
        finish);
}

platform::Status ViewController::performSegue(std::string const& identifier, View* sender)
{
    SegueDescription const* description = nullptr;
    // The search runs to the end, so the last of several segues with the same identifier is used.
    for (auto const& segue : m_segues) {
        if (segue.identifier == identifier)
            description = &segue;
    }
    if (!description) {
        auto message
            = "no segue '" + identifier + "' in the layout of " + (m_layoutName.empty() ? "this screen" : m_layoutName);
        platform::log(message);
        return platform::Status::failure(message);
    }
    auto destination = Application::shared().makeController(description->destination);
    if (!destination) {
        auto message = "segue '" + identifier + "': no screen named '" + description->destination + "'";
        platform::log(message);
        return platform::Status::failure(message);
    }
    destination->setModalPresentationStyle(description->style);
    Segue segue { identifier, this, destination };
    bool const animated = description->animated;
    // The destination is read from segue after this hook, so a controller the hook puts there is
    // the one presented, with its own style. Done means only that the request was made:
    // presentViewController may still ignore it.
    prepareForSegue(segue, sender);
    presentViewController(segue.destination, animated);
    return platform::Done {};
}

}
