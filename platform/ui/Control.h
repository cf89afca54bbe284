#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"

namespace nimbrel::ui {

// The events a control sends to its actions.
enum class ControlEvent { TouchUpInside, ValueChanged };

std::string_view controlEventName(ControlEvent event);
std::optional<ControlEvent> controlEventNamed(std::string_view name);

// A view the user operates: target/action per event, and an enabled state (a disabled control
// receives nothing from the page). Values set by code never send events (ChangeSource).
class Control : public View {
public:
    static constexpr std::string_view typeName = "Control";
    using View::View;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Actions run in the order added, with the control as sender.
    void addAction(ControlEvent event, Action action);
    void removeActions(ControlEvent event);
    bool hasActions(ControlEvent event) const;
    void sendActions(ControlEvent event);

    // The events this class sends (layouts may bind actions to these only).
    virtual std::vector<ControlEvent> supportedEvents() const = 0;

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }

private:
    bool m_enabled { true };
    std::map<ControlEvent, std::vector<Action>> m_actions;
};

}
