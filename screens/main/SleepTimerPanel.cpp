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
        bool const armed = settings::read(engine().store(), keys::timerInOperation);
        if (auto const due = engine().engine().sleepTimer().pendingDueAt()) {
            // A running countdown: the picker shows when it ends. It keeps the seconds, so that Set
            // pressed in the countdown's last minute re-arms it for the same stop, not tomorrow's.
            timerPicker->setDate(*due);
            m_timerPicked = true;
        } else if (!(armed && m_timerPicked)) {
            // Nothing picked: the present minute, which Set alone never arms.
            timerPicker->setDate(minuteOf(engine().currentDate()));
            m_timerPicked = false;
        }
        showTimerStopTime();
    }
    togglePopover(popoverTimerView, popoverTimer);
}

void ViewController::showTimerStopTime()
{
    auto const due = engine().engine().sleepTimer().pendingDueAt();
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
