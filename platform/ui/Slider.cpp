/*
 * Keeps a number between two bounds and marks the view as changed on each write. Code, the
 * property table and the page's events end in setValue or setRange, which clamp. A page's value
 * comes through applyUserEvent, which refuses a number outside the range instead of clamping it
 * and alone passes ChangeSource::User here.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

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
    // Runs after both bounds are stored, so the value follows the new range: setRange(5, 2) gives
    // bounds 5 and 5, and a value of 1 becomes 5.
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    changed();
}

void Slider::setTintColor(std::optional<Color> color)
{
    m_tint = color;
    changed();
}

PropertyTable const& Slider::classProperties()
{
    using P = PropertyOf<Slider>;
    // Each write is clamped against the range of that moment, so order matters: from 0 to 1, value
    // 50 and then maximum 100 leaves 1, while maximum first gives 50.
    static PropertyTable const table(&Control::classProperties(),
        {
            P::readWrite(
                "value", [](Slider const& slider) { return slider.m_value; }, decodeNumber,
                [](Slider& slider, double number) { slider.setValue(number); }),
            P::readWrite(
                "minimum", [](Slider const& slider) { return slider.m_minimum; }, decodeNumber,
                [](Slider& slider, double minimum) { slider.setRange(minimum, std::max(minimum, slider.m_maximum)); }),
            P::readWrite(
                "maximum", [](Slider const& slider) { return slider.m_maximum; }, decodeNumber,
                [](Slider& slider, double maximum) { slider.setRange(slider.m_minimum, maximum); }),
            P::readWrite(
                "tint", [](Slider const& slider) { return encodeColor(slider.m_tint); }, decodeColor,
                [](Slider& slider, auto color) { slider.setTintColor(color); }),
        });
    return table;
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
