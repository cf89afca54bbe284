#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"

namespace nimbrel::ui {

// The output volume control: a slider showing the application's output volume. A move by the
// user sets it through Application::setOutputVolume (which calls the app's gain handler) and
// sends ValueChanged; every volume view shows the same value.
class VolumeView final : public Control {
public:
    static constexpr std::string_view typeName = "VolumeView";
    using Control::Control;
    std::string_view className() const override { return typeName; }
    std::vector<ControlEvent> supportedEvents() const override { return { ControlEvent::ValueChanged }; }

    // The application's output volume (1 without an application).
    double volume() const;
    void userSetVolume(double volume);
    std::optional<Color> tintColor() const { return m_tint; }
    void setTintColor(std::optional<Color> color);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }
    bool takesUserEvent(UserEventKind kind) const override;
    platform::Status applyUserEvent(UserEvent const& event) override;
    bool showsApplicationState() const override { return true; }

private:
    std::optional<Color> m_tint;
};

}
