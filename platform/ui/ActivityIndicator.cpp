#include "platform/ui/ActivityIndicator.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

namespace nimbrel::ui {

ActivityIndicator::ActivityIndicator(Rect frame, ActivityIndicatorStyle style)
    : View(frame)
    , m_style(style)
{
}

void ActivityIndicator::startAnimating()
{
    m_animating = true;
    changed();
}

void ActivityIndicator::stopAnimating()
{
    m_animating = false;
    changed();
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style)
{
    m_style = style;
    changed();
}

void ActivityIndicator::setTintColor(std::optional<Color> color)
{
    m_tint = color;
    changed();
}

void ActivityIndicator::setSize(double size)
{
    m_size = std::max(0.0, size);
    changed();
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    changed();
}

void ActivityIndicator::encodeProperties(nlohmann::json& properties) const
{
    View::encodeProperties(properties);
    properties["animating"] = m_animating;
    properties["style"] = m_style == ActivityIndicatorStyle::Bars ? "bars" : "spinner";
    properties["tint"] = encodeColor(m_tint);
    properties["size"] = m_size;
    properties["hidesWhenStopped"] = m_hidesWhenStopped;
}

platform::Result<bool> ActivityIndicator::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "animating")
        return decodeInto(value, decodeBool, [&](bool on) { on ? startAnimating() : stopAnimating(); });
    if (key == "style") {
        auto decode = [](nlohmann::json const& item) {
            return decodeChoice<ActivityIndicatorStyle>(
                item, { { "bars", ActivityIndicatorStyle::Bars }, { "spinner", ActivityIndicatorStyle::Spinner } });
        };
        return decodeInto(value, decode, [&](ActivityIndicatorStyle style) { setStyle(style); });
    }
    if (key == "tint")
        return decodeInto(value, decodeColor, [&](auto color) { setTintColor(color); });
    if (key == "size")
        return decodeInto(value, decodeNumber, [&](double size) { setSize(size); });
    if (key == "hidesWhenStopped")
        return decodeInto(value, decodeBool, [&](bool hides) { setHidesWhenStopped(hides); });
    return View::decodeProperty(key, value);
}

}
