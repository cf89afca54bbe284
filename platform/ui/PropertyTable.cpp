/*
 * Walks a chain of property tables linked from a class to its base. Encoding runs base first, so a
 * derived entry overwrites a base value of the same name, while decoding tries the class's own
 * entries first.
 */
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

// The base is kept as a bare pointer, so it must outlive this table.
PropertyTable::PropertyTable(PropertyTable const* base, std::vector<PropertyEntry> entries)
    : m_base(base)
    , m_entries(std::move(entries))
{
}

void PropertyTable::encode(View const& view, nlohmann::json& properties) const
{
    if (m_base)
        m_base->encode(view, properties);
    for (auto const& entry : m_entries) {
        if (entry.encode)
            properties[std::string(entry.name)] = entry.encode(view);
    }
}

platform::Result<bool> PropertyTable::decode(View& view, std::string_view key, nlohmann::json const& value) const
{
    for (auto const& entry : m_entries) {
        if (entry.name == key && entry.apply)
            return entry.apply(view, value);
    }
    return m_base ? m_base->decode(view, key, value) : platform::Result<bool>(false);
}

std::vector<std::string_view> PropertyTable::sentNames() const
{
    auto names = m_base ? m_base->sentNames() : std::vector<std::string_view>();
    for (auto const& entry : m_entries) {
        if (entry.encode)
            names.push_back(entry.name);
    }
    return names;
}

}
