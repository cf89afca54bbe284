#include "platform/ui/SegmentedControl.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

namespace nimbrel::ui {

void SegmentedControl::setItemValues(std::vector<std::string> values)
{
    m_itemValues = std::move(values);
    m_selectedIndex = numberOfItems() > 0 ? 0 : -1;
    changed();
}

void SegmentedControl::setItemLabels(std::vector<std::string> labels)
{
    m_itemLabels = std::move(labels);
    if (m_selectedIndex >= static_cast<int>(numberOfItems()))
        m_selectedIndex = numberOfItems() > 0 ? 0 : -1;
    else if (m_selectedIndex < 0 && numberOfItems() > 0)
        m_selectedIndex = 0;
    changed();
}

void SegmentedControl::setLabelFont(Font font)
{
    m_labelFont = std::move(font);
    changed();
}

void SegmentedControl::setTintColor(std::optional<Color> color)
{
    m_tint = color;
    changed();
}

void SegmentedControl::setTextColor(std::optional<Color> color)
{
    m_textColor = color;
    changed();
}

void SegmentedControl::setSelectedIndex(int index, ChangeSource source)
{
    if (index < 0 || index >= static_cast<int>(numberOfItems()))
        return;
    bool const moved = index != m_selectedIndex;
    m_selectedIndex = index;
    changed();
    if (source == ChangeSource::User && moved)
        sendActions(ControlEvent::ValueChanged);
}

std::string SegmentedControl::value() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_itemValues.size()))
        return {};
    return m_itemValues[static_cast<std::size_t>(m_selectedIndex)];
}

void SegmentedControl::encodeProperties(nlohmann::json& properties) const
{
    Control::encodeProperties(properties);
    properties["itemLabels"] = m_itemLabels;
    properties["itemValues"] = m_itemValues;
    properties["labelFont"] = encodeFont(m_labelFont);
    properties["selectedIndex"] = m_selectedIndex;
    properties["tint"] = encodeColor(m_tint);
    properties["textColor"] = encodeColor(m_textColor);
}

platform::Result<bool> SegmentedControl::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "itemValues")
        return decodeInto(value, decodeStrings, [&](auto values) { setItemValues(std::move(values)); });
    if (key == "itemLabels")
        return decodeInto(value, decodeStrings, [&](auto labels) { setItemLabels(std::move(labels)); });
    if (key == "labelFont")
        return decodeInto(value, decodeFont, [&](Font font) { setLabelFont(std::move(font)); });
    if (key == "tint")
        return decodeInto(value, decodeColor, [&](auto color) { setTintColor(color); });
    if (key == "textColor")
        return decodeInto(value, decodeColor, [&](auto color) { setTextColor(color); });
    if (key == "selectedIndex") {
        auto index = decodeInteger(value);
        if (!index)
            return platform::Result<bool>::failure(index.error());
        if (*index < 0 || *index >= static_cast<int>(numberOfItems()))
            return platform::Result<bool>::failure("selectedIndex outside the items");
        setSelectedIndex(*index);
        return true;
    }
    return Control::decodeProperty(key, value);
}

bool SegmentedControl::takesUserEvent(UserEventKind kind) const
{
    return kind == UserEventKind::ValueChanged || Control::takesUserEvent(kind);
}

platform::Status SegmentedControl::applyUserEvent(UserEvent const& event)
{
    if (event.kind != UserEventKind::ValueChanged)
        return Control::applyUserEvent(event);
    auto const count = static_cast<double>(numberOfItems());
    if (event.value != std::floor(event.value) || event.value < 0 || event.value >= count)
        return platform::Status::failure(
            "no item " + std::string(event.valueText) + " in " + std::string(className()) + " " + std::to_string(id()));
    setSelectedIndex(static_cast<int>(event.value), ChangeSource::User);
    return platform::Done {};
}

}
