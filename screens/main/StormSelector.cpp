// The storm selector and the weather it shows: the icon page, caption and tint of each kind, the
// lightning flash, and the falling-particle effect.

#include "screens/main/StormSelector.h"

#include <array>
#include <charconv>
#include <filesystem>

#include "effects/ParticleEffectView.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/ParticleView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/WebView.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using ui::ChangeSource;
using ui::Color;
using ui::ControlEvent;
using ui::View;
namespace keys = settings::keys;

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

constexpr int kindCount = 5;
constexpr double flashDarkAfter = 0.2;
constexpr double flashBrightAfter = 0.4;
constexpr double flashHideAfter = 0.5;

}

StormSelector::StormSelector(ScreenContext context)
    : m_context(std::move(context))
{
}

void StormSelector::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("stormSlider", stormSlider);
    bindings.outlet("currentStormLabel", currentStormLabel);
    bindings.outlet("weatherIconWebView", weatherIconWebView);
    bindings.outlet("effectinView", effectinView);
    bindings.outlet("lightningView", lightningView);
}

void StormSelector::viewDidLoad(Hooks hooks)
{
    m_hooks = std::move(hooks);
    auto& store = m_context.store;
    stormSlider->setItemValues({ "1", "2", "3", "4", "5" });
    stormSlider->setItemLabels({ "Summer", "Spring", "Heavy", "Rolling", "Custom" });

    // The device family is known once a page reports its window, which may come after the
    // set-up, so the effect follows it.
    installEffect();
    m_idiomObservation = m_context.application.observeIdiom([this] { installEffect(); });

    stormSlider->setLabelFont(ui::Font::named("HelveticaNeue", 14));
    // Restoring below selects without sending events.
    stormSlider->addAction(ControlEvent::ValueChanged, [this](View&) { stormSliderChange(); });
    // The weather icon shows the screen through its transparent areas and never scrolls.
    weatherIconWebView->setOpaque(false);
    weatherIconWebView->setScrollEnabled(false);

    int kind = 1;
    if (auto const current = settings::read(store, keys::currentStorm); current != 0) {
        platform::logDebugf("current storm %li", static_cast<long>(current));
        // Anything but 1..5 is treated as absent and nothing is written back.
        if (current >= 1 && current <= kindCount) {
            kind = static_cast<int>(current);
            stormSlider->setSelectedIndex(kind - 1, ChangeSource::Code);
        }
    }
    changeWeatherIcon(kind);

    // Lightning flashes as a clap starts.
    m_clapObservation = m_context.engine.observeClaps([this] { flashThunderLevel(); });
    // A storm kind picked from outside the screen shows on the selector and the icon.
    m_stormKindObservation
        = store.observe(std::string(keys::currentStorm.name), [this](std::string_view) { storedStormKindChanged(); });
}

// The selectors' item values are the decimal texts they were given at set-up.
int StormSelector::itemNumber(ui::SegmentedControl const& selector)
{
    auto const text = selector.value();
    int number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

int StormSelector::kind() const
{
    return itemNumber(*stormSlider);
}

void StormSelector::stormSliderChange()
{
    if (m_hooks.picked)
        m_hooks.picked();
    int const picked = kind();
    platform::logDebugf("Storm value %i", picked);
    changeWeatherIcon(picked);
    // The engine stops the storm before by the kind still stored, so the new kind is stored after.
    m_context.engine.playPresetStorm(picked);
    settings::write(m_context.store, keys::currentStorm, picked);
    m_context.store.synchronize();
    if (m_hooks.shown)
        m_hooks.shown(picked);
}

void StormSelector::storedStormKindChanged()
{
    // The screen's own picks store the kind its selector already shows; only a pick from
    // elsewhere (the desktop's Next and Previous) has anything to show.
    auto const stored = settings::read(m_context.store, keys::currentStorm);
    if (stored < 1 || stored > kindCount || stored == kind())
        return;
    stormSlider->setSelectedIndex(static_cast<int>(stored) - 1, ChangeSource::Code);
    changeWeatherIcon(static_cast<int>(stored));
    if (m_hooks.shown)
        m_hooks.shown(static_cast<int>(stored));
}

void StormSelector::changeWeatherIcon(int stormKind)
{
    auto const& row = weatherTable[stormKind >= 1 && stormKind <= kindCount ? stormKind - 1 : kindCount];
    auto const page = std::string("www/") + row.page + ".html";
    std::error_code error;
    if (std::filesystem::is_regular_file(m_context.resources / page, error))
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

void StormSelector::recordButtonEvent(int /*number*/, std::string const& title)
{
    platform::logDebug(title);
}

void StormSelector::flashThunderLevel()
{
    lightningView->setHidden(false);
    auto& loop = m_context.loop;
    // Not cancellable and not held: the closures keep this part of the screen alive until they ran.
    auto self = shared_from_this();
    loop.scheduleTimer(
        flashDarkAfter, false, [self](platform::Timer&) { self->lightningView->setBackgroundColor(Color::black()); });
    loop.scheduleTimer(
        flashBrightAfter, false, [self](platform::Timer&) { self->lightningView->setBackgroundColor(Color::white()); });
    loop.scheduleTimer(flashHideAfter, false, [self](platform::Timer&) { self->lightningView->setHidden(true); });
}

void StormSelector::installEffect()
{
    bool const tablet = m_context.application.idiom() == ui::Idiom::Tablet;
    std::string_view const effectFile = tablet ? "falling boxes ipad.ped" : "falling boxes.ped";
    if (m_effectView && m_effectView->name() == effectFile)
        return;
    if (m_effectView)
        m_effectView->removeFromSuperview();
    // Above the container's first subview (its backdrop), below everything else.
    m_effectView = effects::loadParticleEffectView(m_context.resources, effectFile);
    effectinView->insertSubview(m_effectView, std::min<std::size_t>(1, effectinView->subviews().size()));
}

}
