#include "platform/ui/SegmentedControl.h"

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

}
