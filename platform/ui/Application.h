#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ChangeSource.h"
#include "platform/ObserverList.h"
#include "platform/Result.h"

namespace nimbrel::platform {
class RunLoop;
}

namespace nimbrel::ui {

class ViewController;
class VolumeView;
class Window;

// The application's delegate (the engine's AppDelegate derives from it); screens reach it
// through Application::shared().delegate().
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
};

enum class Idiom { Phone, Tablet };

// What a share sheet offers: a text, a link and an image (a resource path; may be empty).
struct ShareItems {
    std::string text;
    std::string url;
    std::string image;
};

// A one-off request to every connected page (PROTOCOL.md "actions").
struct PageAction {
    enum class Kind { OpenUrl, Share };
    Kind kind { Kind::OpenUrl };
    std::string url;
    std::string text;
    std::string image;
};

// The running application: the window and its root screen, the shared delegate, the screens
// that segues can create by name, and the services the screens ask of the system (open a URL,
// share, the device idiom, the output volume). One exists at a time, made by `nimbrel run` (or a
// test) on the main thread; views and animations reach its clock through Application::current().
class Application {
public:
    static constexpr double screenWidth = 375;
    static constexpr double screenHeight = 667;
    using ControllerFactory = std::function<std::shared_ptr<ViewController>()>;

    Application(platform::RunLoop& loop, std::filesystem::path resourceDirectory);
    ~Application();
    Application(Application const&) = delete;
    Application& operator=(Application const&) = delete;

    static Application* current();
    // The current application; there must be one.
    static Application& shared();

    platform::RunLoop& runLoop() const { return m_loop; }
    double now() const;
    std::filesystem::path const& resourceDirectory() const { return m_resourceDirectory; }
    // resources/layouts/<name>.json
    std::filesystem::path layoutFile(std::string_view name) const;
    std::shared_ptr<Window> const& window() const { return m_window; }

    ApplicationDelegate* delegate() const { return m_delegate; }
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }
    template <typename T> T* delegateAs() const { return dynamic_cast<T*>(m_delegate); }

    // Loads the controller's view (failing with the layout's error) and shows it full screen.
    platform::Status setRootViewController(std::shared_ptr<ViewController> controller);
    std::shared_ptr<ViewController> const& rootViewController() const { return m_rootViewController; }

    // Controllers that segues create by their destination name.
    void registerController(std::string name, ControllerFactory factory);
    bool hasController(std::string_view name) const;
    std::shared_ptr<ViewController> makeController(std::string_view name) const;

    // Every connected page opens the URL; with none connected a log line says what was asked.
    // Anything but an http or https address (ui::isOpenableAddress) is refused with a log line.
    void openURL(std::string const& url);
    // Every connected page shows a share sheet; with none connected a log line. A link that is not
    // an http or https address is left out.
    void share(ShareItems items);

    // Phone or tablet, from the window size the pages report; none before the first report.
    std::optional<Idiom> idiom() const { return m_idiom; }
    void setIdiom(Idiom idiom);
    // Screens that differ by idiom follow it: the observer runs after each change of the idiom
    // while the returned subscription lives (either side may go first).
    [[nodiscard]] platform::Subscription observeIdiom(std::function<void()> observer);

    // A notice every page shows (for instance that there is no audio output); empty hides it.
    std::string const& notice() const { return m_notice; }
    void setNotice(std::string notice);

    // The app's output volume (0..1), shown and set by volume views. A change by the user goes to
    // the handler the app installs (which sets the output gain); a change by code only updates
    // what the volume views show.
    double outputVolume() const { return m_outputVolume; }
    void setOutputVolume(double volume, ChangeSource source);
    void setOutputVolumeHandler(std::function<void(double)> handler) { m_outputVolumeHandler = std::move(handler); }

    // Told each time a screen appears, right after its viewDidAppear: the root screen when it is
    // set, a presented screen once its presentation is over, and a covered screen when what
    // covered it is dismissed (the app's analytics records each appearance).
    using ScreenAppearanceObserver = std::function<void(ViewController&)>;
    void setScreenAppearanceObserver(ScreenAppearanceObserver observer) { m_screenAppeared = std::move(observer); }
    void screenDidAppear(ViewController& controller);

    // For the hub.
    void setConnectedPages(std::size_t count) { m_connectedPages = count; }
    std::size_t connectedPages() const { return m_connectedPages; }
    std::vector<PageAction> takePageActions();

private:
    platform::RunLoop& m_loop;
    std::filesystem::path m_resourceDirectory;
    std::shared_ptr<Window> m_window;
    ApplicationDelegate* m_delegate { nullptr };
    std::shared_ptr<ViewController> m_rootViewController;
    std::map<std::string, ControllerFactory, std::less<>> m_controllers;
    std::optional<Idiom> m_idiom;
    platform::ObserverList<> m_idiomObservers;
    std::string m_notice;
    double m_outputVolume { 1 };
    std::function<void(double)> m_outputVolumeHandler;
    std::size_t m_connectedPages { 0 };
    std::vector<PageAction> m_pageActions;
    ScreenAppearanceObserver m_screenAppeared;
};

}
