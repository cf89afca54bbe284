/*
 * Looks up outlets and actions by name; an unknown name gives nullptr, and a found pointer refers
 * into the map itself.
 */
#include "platform/ui/LayoutBindings.h"

namespace nimbrel::ui {

LayoutBindings::Outlet const* LayoutBindings::findOutlet(std::string_view name) const
{
    auto it = m_outlets.find(name);
    return it == m_outlets.end() ? nullptr : &it->second;
}

LayoutBindings::ActionSlot const* LayoutBindings::findAction(std::string_view name) const
{
    auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : &it->second;
}

}
