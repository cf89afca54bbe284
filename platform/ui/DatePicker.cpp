/*
 * Holds a date picker's state behind setters that store a value and call changed(). A property
 * table decodes JSON into those same setters, while picks by the user arrive through
 * applyUserEvent. That route passes ChangeSource::User, which makes setDate send ValueChanged; the
 * table leaves the source at its default, Code, so a property write sends nothing.
 */
#include "platform/ui/DatePicker.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

std::string_view datePickerModeName(DatePickerMode mode)
{
    switch (mode) {
    case DatePickerMode::Time:
        return "time";
    case DatePickerMode::Date:
        return "date";
    case DatePickerMode::DateAndTime:
        return "dateAndTime";
    }
    // Reached only when mode holds none of the enumerators, as after a cast; the name is then that
    // of the default mode.
    return "dateAndTime";
}

void DatePicker::setDate(double secondsSince1970, ChangeSource source)
{
    m_date = secondsSince1970;
    changed();
    // The new date is already stored here, so an action that reads date() gets it.
    if (source == ChangeSource::User)
        sendActions(ControlEvent::ValueChanged);
}

void DatePicker::setMode(DatePickerMode mode)
{
    m_mode = mode;
    changed();
}

void DatePicker::setMinuteInterval(int minutes)
{
    // The test for less than 1 comes first and keeps 60 % 0 from being evaluated. 15 passes, 25 is
    // ignored because 60 % 25 is 10, and 60 is ignored for being above 30.
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0)
        return;
    m_minuteInterval = minutes;
    changed();
}

void DatePicker::setTextColor(std::optional<Color> color)
{
    m_textColor = color;
    changed();
}

PropertyTable const& DatePicker::classProperties()
{
    using P = PropertyOf<DatePicker>;
    auto decodeMode = [](nlohmann::json const& item) {
        return decodeChoice<DatePickerMode>(item,
            { { "time", DatePickerMode::Time }, { "date", DatePickerMode::Date },
                { "dateAndTime", DatePickerMode::DateAndTime } });
    };
    // Applies the same limits as setMinuteInterval, which ignores a bad value silently; checking
    // here turns it into an error the caller can report. Change both together.
    auto decodeMinuteInterval = [](nlohmann::json const& item) -> platform::Result<int> {
        auto minutes = decodeInteger(item);
        if (!minutes || *minutes < 1 || *minutes > 30 || 60 % *minutes != 0)
            return platform::Result<int>::failure("minuteInterval must be a divisor of 60 from 1 to 30");
        return *minutes;
    };
    // Built once, on the first call, and linked to Control's table.
    static PropertyTable const table(&Control::classProperties(),
        {
            P::readWrite(
                "date",
                [](DatePicker const& picker) {
                    // An unset date reads as null, not as 0, which would mean the start of 1970.
                    return picker.m_date ? nlohmann::json(*picker.m_date) : nlohmann::json(nullptr);
                },
                decodeNumber, [](DatePicker& picker, double date) { picker.setDate(date); }),
            P::readWrite(
                "mode", [](DatePicker const& picker) { return datePickerModeName(picker.m_mode); }, decodeMode,
                [](DatePicker& picker, DatePickerMode mode) { picker.setMode(mode); }),
            P::readWrite(
                "minuteInterval", [](DatePicker const& picker) { return picker.m_minuteInterval; },
                decodeMinuteInterval, [](DatePicker& picker, int minutes) { picker.setMinuteInterval(minutes); }),
            P::readWrite(
                "textColor", [](DatePicker const& picker) { return encodeColor(picker.m_textColor); }, decodeColor,
                [](DatePicker& picker, auto color) { picker.setTextColor(color); }),
        });
    return table;
}

bool DatePicker::takesUserEvent(UserEventKind kind) const
{
    // Tracking events are accepted here, but applyUserEvent leaves them to Control.
    return kind == UserEventKind::DatePicked || isTrackingEvent(kind) || Control::takesUserEvent(kind);
}

platform::Status DatePicker::applyUserEvent(UserEvent const& event)
{
    // The latest date a page may pick: 2100-01-01T00:00:00Z.
    constexpr double latestDate = 4102444800.0;
    if (event.kind != UserEventKind::DatePicked)
        return Control::applyUserEvent(event);
    // Both ends are allowed: 4102444800 passes and 4102444801 fails. A refused date leaves the old
    // one in place and sends nothing. The limit binds only this route, since setDate has no range
    // of its own.
    if (event.value < 0 || event.value > latestDate)
        return platform::Status::failure("date " + std::string(event.valueText) + " outside 0 to 4102444800");
    setDate(event.value, ChangeSource::User);
    return platform::Done {};
}

}
