#pragma once

#include <optional>

#include "platform/ui/ChangeSource.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"

namespace nimbrel::ui {

// A horizontal slider between a minimum and a maximum. The page reports every move of a drag;
// each one the user makes sends ValueChanged.
class Slider final : public Control {
public:
    static constexpr std::string_view typeName = "Slider";
    using Control::Control;
    std::string_view className() const override { return typeName; }
    std::vector<ControlEvent> supportedEvents() const override { return { ControlEvent::ValueChanged }; }

    double value() const { return m_value; }
    // Clamped to the range. Only ChangeSource::User sends ValueChanged.
    void setValue(double value, ChangeSource source = ChangeSource::Code);
    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    // Sets both bounds (maximum below minimum is raised to it) and clamps the value.
    void setRange(double minimum, double maximum);
    std::optional<Color> tintColor() const { return m_tint; }
    void setTintColor(std::optional<Color> color);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }
    bool takesUserEvent(UserEventKind kind) const override;
    platform::Status applyUserEvent(UserEvent const& event) override;

private:
    double m_value { 0 };
    double m_minimum { 0 };
    double m_maximum { 1 };
    std::optional<Color> m_tint;
};

}
