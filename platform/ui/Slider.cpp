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

}
