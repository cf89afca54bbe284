/*
 * Keeps the items, colours, font and selected index of a segmented control, and publishes them
 * through its property table. Layout values and user events are checked here before they reach
 * setSelectedIndex, which ignores a bad index without a word. The selection depends on the items,
 * so both item setters adjust it, and the items have to be in place before an index is chosen.
 */
#include "platform/ui/SegmentedControl.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

// New values drop the old selection even if its index would still fit: the first item is selected,
// or -1 when there are none.
void SegmentedControl::setItemValues(std::vector<std::string> values)
{
    m_itemValues = std::move(values);
    m_selectedIndex = numberOfItems() > 0 ? 0 : -1;
    changed();
}

void SegmentedControl::setItemLabels(std::vector<std::string> labels)
{
    m_itemLabels = std::move(labels);
    // Unlike setItemValues, this keeps a selection that still fits. With index 2 and
    // numberOfItems() now 2, it goes back to 0; a control that had no selection gets the first
    // item once there is one.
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

// An index outside the items leaves the control as it was and reports nothing, so callers that owe
// an error must check first.
void SegmentedControl::setSelectedIndex(int index, ChangeSource source)
{
    if (index < 0 || index >= static_cast<int>(numberOfItems()))
        return;
    // Compared before the assignment below, which would make the two equal.
    bool const moved = index != m_selectedIndex;
    m_selectedIndex = index;
    changed();
    // Actions go out last, so a handler that asks for the selection sees the new one. Picking the
    // selected segment again sends none.
    if (source == ChangeSource::User && moved)
        sendActions(ControlEvent::ValueChanged);
}

std::string SegmentedControl::value() const
{
    // Checked against the values themselves, not numberOfItems(), so an index without a value
    // gives an empty string.
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_itemValues.size()))
        return {};
    return m_itemValues[static_cast<std::size_t>(m_selectedIndex)];
}

PropertyTable const& SegmentedControl::classProperties()
{
    using P = PropertyOf<SegmentedControl>;
    // Built once, on the first call, and shared by all segmented controls; the entries therefore
    // take the control as an argument and hold none.
    static PropertyTable const table(&Control::classProperties(),
        {
            P::readWrite(
                "itemLabels", [](SegmentedControl const& control) { return control.m_itemLabels; }, decodeStrings,
                [](SegmentedControl& control, auto labels) { control.setItemLabels(std::move(labels)); }),
            P::readWrite(
                "itemValues", [](SegmentedControl const& control) { return control.m_itemValues; }, decodeStrings,
                [](SegmentedControl& control, auto values) { control.setItemValues(std::move(values)); }),
            P::readWrite(
                "labelFont", [](SegmentedControl const& control) { return encodeFont(control.m_labelFont); },
                decodeFont, [](SegmentedControl& control, Font font) { control.setLabelFont(std::move(font)); }),
            P::custom(
                "selectedIndex", [](SegmentedControl const& control) { return control.m_selectedIndex; },
                [](SegmentedControl& control, nlohmann::json const& value) -> platform::Result<bool> {
                    auto index = decodeInteger(value);
                    if (!index)
                        return platform::Result<bool>::failure(index.error());
                    // The limit depends on the control's current items, which a plain decoder
                    // cannot see; hence a custom entry. With no items each index fails, and
                    // setting "itemValues" afterwards resets the selection.
                    if (*index < 0 || *index >= static_cast<int>(control.numberOfItems()))
                        return platform::Result<bool>::failure("selectedIndex outside the items");
                    control.setSelectedIndex(*index);
                    return true;
                }),
            P::readWrite(
                "tint", [](SegmentedControl const& control) { return encodeColor(control.m_tint); }, decodeColor,
                [](SegmentedControl& control, auto color) { control.setTintColor(color); }),
            P::readWrite(
                "textColor", [](SegmentedControl const& control) { return encodeColor(control.m_textColor); },
                decodeColor, [](SegmentedControl& control, auto color) { control.setTextColor(color); }),
        });
    return table;
}

bool SegmentedControl::takesUserEvent(UserEventKind kind) const
{
    return kind == UserEventKind::ValueChanged || Control::takesUserEvent(kind);
}

platform::Status SegmentedControl::applyUserEvent(UserEvent const& event)
{
    // Other kinds go to Control, matching takesUserEvent above; the two must be changed together.
    if (event.kind != UserEventKind::ValueChanged)
        return Control::applyUserEvent(event);
    auto const count = static_cast<double>(numberOfItems());
    // The value arrives as a double, so whole numbers are checked for first: 1.5 fails, and so
    // does NaN, which is unequal even to itself. With three items, 0, 1 and 2 pass, and the cast
    // to int below loses nothing.
    if (event.value != std::floor(event.value) || event.value < 0 || event.value >= count)
        return platform::Status::failure(
            "no item " + std::string(event.valueText) + " in " + std::string(className()) + " " + std::to_string(id()));
    setSelectedIndex(static_cast<int>(event.value), ChangeSource::User);
    return platform::Done {};
}

}
