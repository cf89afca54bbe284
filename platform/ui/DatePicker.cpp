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

}
