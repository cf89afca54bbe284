// The sleep-timer panel: the picker turns a time of day into a span from now (tomorrow's when the
// time has passed today), the set control arms the engine's countdown with it, and the panel and
// the timer-active icon say when the storm will stop. Below the picker, the night's end: the fade
// before the stop and whether the computer then suspends.

#include "screens/main/SleepTimerPanel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/SegmentedControl.h"
#include "screens/main/PlayControl.h"
#include "screens/main/PopoverAnimations.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

namespace keys = settings::keys;

namespace {

constexpr std::int32_t secondsPerDay = 86400;
// Far beyond any date a picker shows; keeps the conversions below defined.
constexpr double latestDate = 1e11;
constexpr double iconPulseSeconds = 5.0;

// The fade lengths the panel offers, in its order.
struct FadeChoice {
    double minutes;
    char const* label;
};
constexpr std::array<FadeChoice, 5> fadeChoices { {
    { 0, "off" },
    { 1, "1" },
    { 5, "5" },
    { 15, "15" },
    { 30, "30" },
} };
// The choices after the stop: the index is whether the computer suspends.
constexpr std::array<char const*, 2> thenChoices { "stay awake", "suspend the computer" };

// The offered length closest to a stored one: the command line stores any length (--sleep-fade
// 90s is 1.5), which the panel shows as its nearest choice until the user picks one.
int nearestFadeChoice(double minutes)
{
    auto const closest
        = std::min_element(fadeChoices.begin(), fadeChoices.end(), [minutes](FadeChoice const& a, FadeChoice const& b) {
              return std::fabs(a.minutes - minutes) < std::fabs(b.minutes - minutes);
          });
    return static_cast<int>(closest - fadeChoices.begin());
}

// The minute a time falls in, as a clock shows it then. The page's picker shows its date this way
// (it drops the seconds), so the panel's line names the minute the picker shows: a stop at
// 22:30:45 is 22:30 on both.
double minuteOf(double secondsSince1970)
{
    return std::floor(secondsSince1970 / 60.0) * 60.0;
}

// "22:30" in the local time zone: the minute the time falls in.
std::string clockTime(double secondsSince1970)
{
    auto const minute = static_cast<std::time_t>(minuteOf(secondsSince1970));
    std::tm local {};
    localtime_r(&minute, &local);
    char text[8] {};
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

}

SleepTimerPanel::SleepTimerPanel(ScreenContext context, std::shared_ptr<PlayControl> play)
    : m_context(std::move(context))
    , m_play(std::move(play))
{
}

void SleepTimerPanel::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("popoverTimerView", popoverTimerView);
    bindings.outlet("popoverTimer", popoverTimer);
    bindings.outlet("timerPicker", timerPicker);
    bindings.outlet("timerStopTimeLabel", timerStopTimeLabel);
    bindings.outlet("timerActive", timerActive);
    bindings.outlet("sleepFadeSelector", sleepFadeSelector);
    bindings.outlet("sleepThenSelector", sleepThenSelector);
    bindings.action("setTimer:", [this] { setTimer(); });
    bindings.action("toggleTimerMenu", [this] { toggleTimerMenu(); });
}

void SleepTimerPanel::viewDidLoad()
{
    checkTimerActiveAndStartIcon();
    showTimerStopTime();
    timerPicker->addAction(ui::ControlEvent::ValueChanged, [this](ui::View&) { timerChanged(); });
    auto& store = m_context.store;
    m_timerObservation = store.observe(std::string(keys::timerInOperation),
        [this, &store](std::string_view key) { observeValueForKeyPath(key, &store); });
    loadNightChoices();
}

void SleepTimerPanel::stopObserving()
{
    m_timerObservation.reset();
    m_fadeObservation.reset();
    m_thenObservation.reset();
}

void SleepTimerPanel::loadNightChoices()
{
    std::vector<std::string> values;
    std::vector<std::string> labels;
    for (auto const& choice : fadeChoices) {
        values.push_back(std::to_string(static_cast<int>(choice.minutes)));
        labels.emplace_back(choice.label);
    }
    sleepFadeSelector->setItemValues(std::move(values));
    sleepFadeSelector->setItemLabels(std::move(labels));
    sleepThenSelector->setItemValues({ "false", "true" });
    sleepThenSelector->setItemLabels({ thenChoices.begin(), thenChoices.end() });
    showStoredFade();
    showStoredThenSuspend();

    // A pick goes to the engine, which stores it (and re-times a fade under way); the store's
    // notification then shows it, as it shows a change made anywhere else.
    sleepFadeSelector->addAction(ui::ControlEvent::ValueChanged, [this](ui::View&) {
        auto const index = static_cast<std::size_t>(sleepFadeSelector->selectedIndex());
        if (index < fadeChoices.size())
            m_context.engine.setSleepFadeMinutes(fadeChoices[index].minutes);
    });
    sleepThenSelector->addAction(ui::ControlEvent::ValueChanged,
        [this](ui::View&) { m_context.engine.setSleepThenSuspend(sleepThenSelector->selectedIndex() == 1); });
    auto& store = m_context.store;
    m_fadeObservation
        = store.observe(std::string(keys::sleepFadeMinutes), [this](std::string_view) { showStoredFade(); });
    m_thenObservation
        = store.observe(std::string(keys::sleepThenSuspend), [this](std::string_view) { showStoredThenSuspend(); });
}

void SleepTimerPanel::showStoredFade()
{
    double const minutes = settings::readSleepFadeSeconds(m_context.store) / 60.0;
    sleepFadeSelector->setSelectedIndex(nearestFadeChoice(minutes), ui::ChangeSource::Code);
}

void SleepTimerPanel::showStoredThenSuspend()
{
    bool const suspend = settings::read(m_context.store, keys::sleepThenSuspend);
    sleepThenSelector->setSelectedIndex(suspend ? 1 : 0, ui::ChangeSource::Code);
}

void SleepTimerPanel::checkTimerActiveAndStartIcon()
{
    if (!settings::read(m_context.store, keys::timerInOperation)) {
        timerActive->setHidden(true);
        return;
    }
    timerActive->setHidden(false);
    auto pulse = ui::LayerAnimation::basic(ui::LayerKeyPath::Opacity, 1.0, 0.0, iconPulseSeconds);
    pulse.autoreverses = true;
    pulse.repeatCount = ui::LayerAnimation::forever;
    timerActive->addAnimation(pulse, "opacity");
}

void SleepTimerPanel::observeValueForKeyPath(std::string_view keyPath, platform::SettingsStore const* object)
{
    if (object != &m_context.store || keyPath != keys::timerInOperation)
        return;
    showTimerStopTime();
    if (settings::read(m_context.store, keys::timerInOperation)) {
        timerActive->setHidden(false);
        return;
    }
    timerActive->setHidden(true);
    // The countdown's end stopped the storm; the menu's cancel did not.
    if (!m_cancellingTimer)
        m_play->showPlaying(false);
}

void SleepTimerPanel::cancelTimer()
{
    toggleTimerMenu();
    // Only the timer ends: the storm plays on, and so the play button keeps its state.
    m_cancellingTimer = true;
    m_context.engine.killTimer();
    m_cancellingTimer = false;
    timerActive->setHidden(true);
    showTimerStopTime();
}

void SleepTimerPanel::recordPickedDuration()
{
    auto const picked = timerPicker->date();
    double const now = m_context.engine.currentDate();
    if (!picked || !std::isfinite(*picked) || std::fabs(*picked) > latestDate || std::fabs(now) > latestDate)
        return;
    // Whole seconds, truncated toward zero, as a 32-bit signed span.
    auto d = static_cast<std::int32_t>(static_cast<std::int64_t>(*picked) - static_cast<std::int64_t>(now));
    if (d < 0)
        d += secondsPerDay;
    if (d < 1)
        return;
    auto& store = m_context.store;
    settings::write(store, keys::timerInOperation, true);
    settings::write(store, keys::sleepTiming, d);
    store.synchronize();
}

void SleepTimerPanel::timerChanged()
{
    recordPickedDuration();
    m_timerPicked = true;
    checkTimerActiveAndStartIcon();
}

void SleepTimerPanel::setTimer()
{
    // The span is measured from this press, not from the last move of the picker, so that the
    // storm stops at the time the picker shows.
    if (m_timerPicked)
        recordPickedDuration();
    m_context.engine.startThisTimer();
    toggleTimerMenu();
    showTimerStopTime();
}

void SleepTimerPanel::toggleTimerMenu()
{
    if (popoverTimerView->isHidden()) {
        bool const armed = settings::read(m_context.store, keys::timerInOperation);
        if (auto const due = m_context.engine.sleepTimerDueAt()) {
            // A running countdown: the picker shows when it ends. It keeps the seconds, so that Set
            // pressed in the countdown's last minute re-arms it for the same stop, not tomorrow's.
            timerPicker->setDate(*due);
            m_timerPicked = true;
        } else if (!(armed && m_timerPicked)) {
            // Nothing picked: the present minute, which Set alone never arms.
            timerPicker->setDate(minuteOf(m_context.engine.currentDate()));
            m_timerPicked = false;
        }
        showTimerStopTime();
    }
    togglePopover(popoverTimerView, popoverTimer);
}

void SleepTimerPanel::showTimerStopTime()
{
    auto const due = m_context.engine.sleepTimerDueAt();
    if (!due) {
        timerStopTimeLabel->setText("No sleep timer running");
        timerActive->setAccessibilityLabel("Sleep timer set");
        return;
    }
    auto const at = clockTime(*due);
    timerStopTimeLabel->setText("The storm stops at " + at);
    timerActive->setAccessibilityLabel("Sleep timer: the storm stops at " + at);
}

}
