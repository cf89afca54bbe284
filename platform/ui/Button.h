#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

namespace nimbrel::ui {

enum class ControlState { Normal, Selected, Disabled };

std::string_view controlStateName(ControlState state);
std::optional<ControlState> controlStateNamed(std::string_view name);

// A push button with a title and an image per state (a state without its own falls back to
// Normal) and a selected flag the screens use as a toggle. A tap sends TouchUpInside.
class Button final : public Control {
public:
    static constexpr std::string_view typeName = "Button";
    using Control::Control;
    std::string_view className() const override { return typeName; }
    std::vector<ControlEvent> supportedEvents() const override { return { ControlEvent::TouchUpInside }; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    std::string title(ControlState state = ControlState::Normal) const;
    void setTitle(std::string title, ControlState state = ControlState::Normal);
    std::optional<Color> titleColor(ControlState state = ControlState::Normal) const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlState::Normal);
    // Images are resource paths ("images/play.png").
    std::string image(ControlState state = ControlState::Normal) const;
    void setImage(std::string path, ControlState state = ControlState::Normal);
    // A state's own accessibility label (a play/stop toggle reads "Play" or "Stop"); a state
    // without one reads the view's accessibilityLabel.
    std::string accessibilityLabel(ControlState state) const;
    void setAccessibilityLabel(std::string label, ControlState state);
    using View::accessibilityLabel;
    using View::setAccessibilityLabel;
    Font const& font() const { return m_font; }
    void setFont(Font font);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }
    bool takesUserEvent(UserEventKind kind) const override;
    platform::Status applyUserEvent(UserEvent const& event) override;

private:
    bool m_selected { false };
    std::map<ControlState, std::string> m_titles;
    std::map<ControlState, Color> m_titleColors;
    std::map<ControlState, std::string> m_images;
    std::map<ControlState, std::string> m_accessibilityLabels;
    Font m_font { Font::system(17) };
};

}
