#include "platform/ui/DatePicker.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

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
    return "dateAndTime";
}

void DatePicker::setDate(double secondsSince1970, ChangeSource source)
{
    m_date = secondsSince1970;
    changed();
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

void DatePicker::encodeProperties(nlohmann::json& properties) const
{
    Control::encodeProperties(properties);
    properties["date"] = m_date ? nlohmann::json(*m_date) : nlohmann::json(nullptr);
    properties["mode"] = datePickerModeName(m_mode);
    properties["minuteInterval"] = m_minuteInterval;
    properties["textColor"] = encodeColor(m_textColor);
}

platform::Result<bool> DatePicker::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "date")
        return decodeInto(value, decodeNumber, [&](double date) { setDate(date); });
    if (key == "mode") {
        auto decode = [](nlohmann::json const& item) {
            return decodeChoice<DatePickerMode>(item,
                { { "time", DatePickerMode::Time }, { "date", DatePickerMode::Date },
                    { "dateAndTime", DatePickerMode::DateAndTime } });
        };
        return decodeInto(value, decode, [&](DatePickerMode mode) { setMode(mode); });
    }
    if (key == "minuteInterval") {
        auto minutes = decodeInteger(value);
        if (!minutes || *minutes < 1 || *minutes > 30 || 60 % *minutes != 0)
            return platform::Result<bool>::failure("minuteInterval must be a divisor of 60 from 1 to 30");
        setMinuteInterval(*minutes);
        return true;
    }
    if (key == "textColor")
        return decodeInto(value, decodeColor, [&](auto color) { setTextColor(color); });
    return Control::decodeProperty(key, value);
}

bool DatePicker::takesUserEvent(UserEventKind kind) const
{
    return kind == UserEventKind::DatePicked || isTrackingEvent(kind) || Control::takesUserEvent(kind);
}

platform::Status DatePicker::applyUserEvent(UserEvent const& event)
{
    // The latest date a page may pick: 2100-01-01T00:00:00Z.
    constexpr double latestDate = 4102444800.0;
    if (event.kind != UserEventKind::DatePicked)
        return Control::applyUserEvent(event);
    if (event.value < 0 || event.value > latestDate)
        return platform::Status::failure("date " + std::string(event.valueText) + " outside 0 to 4102444800");
    setDate(event.value, ChangeSource::User);
    return platform::Done {};
}

}
