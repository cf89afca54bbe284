#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ModalPresentationStyle.h"
#include "platform/Result.h"

namespace nimbrel::ui {

class LayoutBindings;
class View;
class ViewController;

// A segue about to be performed: prepareForSegue sees it before the destination is presented.
struct Segue {
    std::string identifier;
    ViewController* source { nullptr };
    std::shared_ptr<ViewController> destination;
};

// A screen: its view comes from a layout description (resources/layouts/<layoutName>.json, or a
// file given explicitly), bound to the outlets and actions the controller registers in bind().
// The view is loaded on first use; viewDidLoad runs once, after binding.
//
// Presentation: presentViewController shows another controller modally (full screen or page
// sheet), sliding it up from the bottom when animated; dismissViewController slides it away.
// A full-screen presentation takes the presenting screen out of the window once covered (it gets
// viewWillDisappear/viewDidDisappear) and puts it back on dismissal; a page sheet leaves it in
// place, dimmed. Segues named in the layout create their destination by name
// (Application::registerController), call prepareForSegue and present it.
//
// Controllers are held by std::shared_ptr. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    static constexpr double presentationDuration = 0.35;
    static constexpr double dismissalDuration = 0.3;
    // Where a page sheet's top edge rests, in points from the top of the screen.
    static constexpr double pageSheetTop = 40;
    static constexpr double dimmingAlpha = 0.4;

    // An empty name makes a controller without a layout: its view is a plain full-screen View.
    explicit ViewController(std::string layoutName = {});
    virtual ~ViewController();
    ViewController(ViewController const&) = delete;
    ViewController& operator=(ViewController const&) = delete;

    std::string const& layoutName() const { return m_layoutName; }
    // The controller's class name without its namespace ("DesktopViewController"): how the
    // screen is known to the analytics' view tracking.
    virtual std::string screenName() const;
    // Reads the layout from this file instead of the resource directory.
    void setLayoutFile(std::filesystem::path file) { m_layoutFile = std::move(file); }

    // Loads and binds the layout and runs viewDidLoad, once; fails with the layout's error.
    platform::Status loadViewIfNeeded();
    bool isViewLoaded() const { return m_view != nullptr; }
    // The view, loaded on demand. If loading fails the error is logged and an empty view stands in.
    std::shared_ptr<View> const& view();
    std::vector<SegueDescription> const& segues() const { return m_segues; }

    // Registers outlets and actions for the layout.
    virtual void bind(LayoutBindings& bindings);
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void prepareForSegue(Segue& segue, View* sender);

    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }

    // The completion runs when the transition is over (at once when not animated).
    void presentViewController(
        std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
    // On the presenting controller: dismisses what it presents. On a presented one: asks its
    // presenter to dismiss it.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentingViewController() const { return m_presenting; }
    std::shared_ptr<ViewController> const& presentedViewController() const { return m_presented; }

    // Performs a segue of the layout; fails (and logs) for an unknown identifier or destination.
    platform::Status performSegue(std::string const& identifier, View* sender = nullptr);

private:
    void finishPresentation(std::function<void()> const& completion);
    void dismissPresented(bool animated, std::function<void()> completion);

    std::string m_layoutName;
    std::filesystem::path m_layoutFile;
    std::shared_ptr<View> m_view;
    std::vector<SegueDescription> m_segues;
    ModalPresentationStyle m_presentationStyle { ModalPresentationStyle::FullScreen };
    ViewController* m_presenting { nullptr };
    std::shared_ptr<ViewController> m_presented;
    std::shared_ptr<View> m_dimmingView; // behind this controller's view while it is a page sheet
    bool m_transitioning { false };
};

}
