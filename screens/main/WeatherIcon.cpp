// The weather icon, the storm's caption and tint; the lightning flash.

#include <array>
#include <filesystem>

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"
#include "screens/main/ViewController.h"

namespace nimbrel {

using ui::Color;

namespace {

struct WeatherRow {
    char const* page;
    char const* caption;
    Color tint;
    int number;
    char const* title;
};

// Kinds 1-5, then the row for any other value. Rolling's caption names it (the diagnostic title
// always did).
constexpr std::array<WeatherRow, 6> weatherTable { {
    { "summer", "Summer Storm", { 0.03, 0.092, 0.257, 1 }, 1, "Summer Storm" },
    { "spring", "Spring Storm", { 0.69, 0.442, 0.137, 1 }, 2, "Spring Storm" },
    { "thunder", "Heavy Storm", { 0.013, 0.039, 0.067, 1 }, 3, "Heavy Storm" },
    { "random", "Rolling Storm", { 0.125, 0.121, 0.73, 1 }, 4, "Rolling Storm" },
    { "random", "Custom Storm", { 0.425, 0.121, 0.13, 1 }, 4, "Custom Storm" },
    { "random", "Custom Storm", { 0.225, 0.121, 0.53, 1 }, 4, "Rolling Storm" },
} };

constexpr double flashDarkAfter = 0.2;
constexpr double flashBrightAfter = 0.4;
constexpr double flashHideAfter = 0.5;

}

void ViewController::changeWeatherIcon(int stormKind)
{
    auto const& row = weatherTable[stormKind >= 1 && stormKind <= 5 ? stormKind - 1 : 5];
    auto& application = ui::Application::shared();
    auto const page = std::string("www/") + row.page + ".html";
    std::error_code error;
    if (std::filesystem::is_regular_file(application.resourceDirectory() / page, error))
        weatherIconWebView->loadRequest(page); // a resource path: the page loads it from the app
    else {
        // The icon area stays empty; the caption and tint still follow the storm.
        platform::log("Weather icon page " + page + " is missing from the resources");
        weatherIconWebView->loadRequest({});
    }
    currentStormLabel->setText(row.caption);
    effectinView->setBackgroundColor(row.tint);
    recordButtonEvent(row.number, row.title);
}

void ViewController::recordButtonEvent(int /*number*/, std::string const& title)
{
    platform::logDebug(title);
}

void ViewController::flashThunderLevel()
{
    lightningView->setHidden(false);
    auto& loop = ui::Application::shared().runLoop();
    auto self = std::static_pointer_cast<ViewController>(shared_from_this());
    loop.scheduleTimer(
        flashDarkAfter, false, [self](platform::Timer&) { self->lightningView->setBackgroundColor(Color::black()); });
    loop.scheduleTimer(
        flashBrightAfter, false, [self](platform::Timer&) { self->lightningView->setBackgroundColor(Color::white()); });
    loop.scheduleTimer(flashHideAfter, false, [self](platform::Timer&) { self->lightningView->setHidden(true); });
}

}
