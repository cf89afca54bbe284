// The sleep-timer panel: the picker turns a time of day into a span from now (tomorrow's when the
// time has passed today), the set control arms the engine's countdown with it, and the panel and
// the timer-active icon say when the storm will stop.

#include <cmath>
#include <cstdint>
#include <ctime>

#include "app/AppDelegate.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/main/ViewController.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

namespace keys = settings::keys;

namespace {

constexpr std::int32_t secondsPerDay = 86400;
// Far beyond any date a picker shows; keeps the conversions below defined.
constexpr double latestDate = 1e11;

// "22:30" in the local time zone, to the nearest minute.
std::string clockTime(double secondsSince1970)
{
    auto const rounded = static_cast<std::time_t>(std::llround(secondsSince1970 / 60.0) * 60);
    std::tm local {};
    localtime_r(&rounded, &local);
    char text[8] {};
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

}

void ViewController::recordPickedDuration()
{
    auto const picked = timerPicker->date();
    double const now = engine().currentDate();
    if (!picked || !std::isfinite(*picked) || std::fabs(*picked) > latestDate || std::fabs(now) > latestDate)
        return;
    // Whole seconds, truncated toward zero, as a 32-bit signed span.
    auto d = static_cast<std::int32_t>(static_cast<std::int64_t>(*picked) - static_cast<std::int64_t>(now));
    if (d < 0)
        d += secondsPerDay;
    if (d < 1)
        return;
    auto& store = engine().store();
    settings::write(store, keys::timerInOperation, true);
    settings::write(store, keys::sleepTiming, d);
    store.synchronize();
}

void ViewController::timerChanged()
{
    recordPickedDuration();
    m_timerPicked = true;
    checkTimerActiveAndStartIcon();
}

void ViewController::setTimer(ui::View& /*sender*/)
{
    // The span is measured from this press, not from the last move of the picker, so that the
    // storm stops at the time the picker shows.
    if (m_timerPicked)
        recordPickedDuration();
    engine().startThisTimer();
    toggleTimerMenu();
    showTimerStopTime();
}

void ViewController::toggleTimerMenu()
{
    if (popoverTimerView->isHidden()) {
        auto const& store = engine().store();
        bool const armed = settings::read(store, keys::timerInOperation);
        double const now = engine().currentDate();
        double const due = settings::read(store, keys::sleepTimerDueAt);
        if (armed && store.hasKey(keys::sleepTimerDueAt) && due > now) {
            // A running countdown: the picker shows when it ends.
            timerPicker->setDate(due);
            m_timerPicked = true;
        } else if (!(armed && m_timerPicked)) {
            // Nothing picked: the present minute, which Set alone never arms.
            timerPicker->setDate(std::floor(now / 60.0) * 60.0);
            m_timerPicked = false;
        }
        showTimerStopTime();
    }
    togglePopover(popoverTimerView, popoverTimer);
}

void ViewController::showTimerStopTime()
{
    auto& delegate = engine();
    auto const& store = delegate.store();
    bool const running = settings::read(store, keys::timerInOperation) && store.hasKey(keys::sleepTimerDueAt)
        && settings::read(store, keys::sleepTimerDueAt) > delegate.currentDate();
    if (!running) {
        timerStopTimeLabel->setText("No sleep timer running");
        timerActive->setAccessibilityLabel("Sleep timer set");
        return;
    }
    auto const at = clockTime(settings::read(store, keys::sleepTimerDueAt));
    timerStopTimeLabel->setText("The storm stops at " + at);
    timerActive->setAccessibilityLabel("Sleep timer: the storm stops at " + at);
}

}
