#include "platform/ui/Slider.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

namespace nimbrel::ui {

void Slider::setValue(double value, ChangeSource source)
{
    m_value = std::clamp(value, m_minimum, m_maximum);
    changed();
    if (source == ChangeSource::User)
        sendActions(ControlEvent::ValueChanged);
}

void Slider::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    changed();
}

void Slider::setTintColor(std::optional<Color> color)
{
    m_tint = color;
    changed();
}

void Slider::encodeProperties(nlohmann::json& properties) const
{
    Control::encodeProperties(properties);
    properties["value"] = m_value;
    properties["minimum"] = m_minimum;
    properties["maximum"] = m_maximum;
    properties["tint"] = encodeColor(m_tint);
}

platform::Result<bool> Slider::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "value")
        return decodeInto(value, decodeNumber, [&](double number) { setValue(number); });
    if (key == "minimum")
        return decodeInto(
            value, decodeNumber, [&](double minimum) { setRange(minimum, std::max(minimum, m_maximum)); });
    if (key == "maximum")
        return decodeInto(value, decodeNumber, [&](double maximum) { setRange(m_minimum, maximum); });
    if (key == "tint")
        return decodeInto(value, decodeColor, [&](auto color) { setTintColor(color); });
    return Control::decodeProperty(key, value);
}

bool Slider::takesUserEvent(UserEventKind kind) const
{
    return kind == UserEventKind::ValueChanged || isTrackingEvent(kind) || Control::takesUserEvent(kind);
}

platform::Status Slider::applyUserEvent(UserEvent const& event)
{
    if (event.kind != UserEventKind::ValueChanged)
        return Control::applyUserEvent(event);
    if (event.value < m_minimum || event.value > m_maximum)
        return platform::Status::failure("value " + std::string(event.valueText) + " outside the slider's range");
    setValue(event.value, ChangeSource::User);
    return platform::Done {};
}

}
