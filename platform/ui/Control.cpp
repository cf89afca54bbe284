/*
 * Gives controls an enabled flag, a list of actions per event and the property that exposes the
 * flag by name. addAction() appends to an event's list, and sendActions() calls a copy of that
 * list in the order of adding.
 */
#include "platform/ui/Control.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

std::string_view controlEventName(ControlEvent event)
{
    switch (event) {
    case ControlEvent::TouchUpInside:
        return "touchUpInside";
    case ControlEvent::ValueChanged:
        return "valueChanged";
    }
    return "touchUpInside";
}

std::optional<ControlEvent> controlEventNamed(std::string_view name)
{
    // A new event must be added here as well as to controlEventName(), or its name gives nullopt.
    for (auto event : { ControlEvent::TouchUpInside, ControlEvent::ValueChanged }) {
        if (controlEventName(event) == name)
            return event;
    }
    return std::nullopt;
}

void Control::setEnabled(bool enabled)
{
    m_enabled = enabled;
    changed();
}

void Control::addAction(ControlEvent event, Action action)
{
    // An empty function is dropped here, because calling it in sendActions() would throw.
    if (action)
        m_actions[event].push_back(std::move(action));
}

void Control::removeActions(ControlEvent event)
{
    m_actions.erase(event);
}

bool Control::hasActions(ControlEvent event) const
{
    auto it = m_actions.find(event);
    return it != m_actions.end() && !it->second.empty();
}

void Control::sendActions(ControlEvent event)
{
    auto it = m_actions.find(event);
    if (it == m_actions.end())
        return;
    // An action may add or remove actions, or release this control: run copies, keep it alive.
    auto keepAlive = weak_from_this().lock();
    // An action added during this round first runs at the next send, and one removed during it
    // still runs now.
    auto actions = it->second;
    for (auto& action : actions)
        action(*this);
}

PropertyTable const& Control::classProperties()
{
    using P = PropertyOf<Control>;
    static PropertyTable const table(&View::classProperties(),
        {
            P::readWrite(
                "enabled", [](Control const& control) { return control.m_enabled; }, decodeBool,
                [](Control& control, bool enabled) { control.setEnabled(enabled); }),
        });
    return table;
}

}
