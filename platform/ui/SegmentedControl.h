#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ChangeSource.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

namespace nimbrel::ui {

// A segmented selector: one item value (text) and one label per item, and a selected index
// counted from 0. The current value is the item value at the selected index. Setting the item
// values selects the first item; setting the index by code sends nothing; ValueChanged is sent
// only when the user moves the selection to a different item.
class SegmentedControl final : public Control {
public:
    static constexpr std::string_view typeName = "SegmentedControl";
    using Control::Control;
    std::string_view className() const override { return typeName; }
    std::vector<ControlEvent> supportedEvents() const override { return { ControlEvent::ValueChanged }; }

    std::vector<std::string> const& itemValues() const { return m_itemValues; }
    void setItemValues(std::vector<std::string> values);
    std::vector<std::string> const& itemLabels() const { return m_itemLabels; }
    void setItemLabels(std::vector<std::string> labels);
    Font const& labelFont() const { return m_labelFont; }
    void setLabelFont(Font font);
    std::optional<Color> tintColor() const { return m_tint; }
    void setTintColor(std::optional<Color> color);
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(std::optional<Color> color);

    // Items shown: the longer of the two lists.
    std::size_t numberOfItems() const { return std::max(m_itemValues.size(), m_itemLabels.size()); }
    // -1 when there are no items.
    int selectedIndex() const { return m_selectedIndex; }
    // An index outside the items is ignored.
    void setSelectedIndex(int index, ChangeSource source = ChangeSource::Code);
    // The item value at the selected index ("" when there is none).
    std::string value() const;

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }
    bool takesUserEvent(UserEventKind kind) const override;
    platform::Status applyUserEvent(UserEvent const& event) override;

private:
    std::vector<std::string> m_itemValues;
    std::vector<std::string> m_itemLabels;
    Font m_labelFont { Font::system(13) };
    std::optional<Color> m_tint;
    std::optional<Color> m_textColor;
    int m_selectedIndex { -1 };
};

}
