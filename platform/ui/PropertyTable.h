#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Result.h"

namespace nimbrel::ui {

class View;

// One property of a view class as the page and layout files know it: its name, how its value is
// sent to the page and how a value from a layout or page is applied. A property the page only
// reads has no `apply`; one that layouts only set (a shorthand such as a Button's "title") has no
// `encode`.
struct PropertyEntry {
    std::string_view name;
    std::function<nlohmann::json(View const&)> encode;
    // True when set, a failure saying what was wrong with the value otherwise.
    std::function<platform::Result<bool>(View&, nlohmann::json const&)> apply;
};

// A class's properties, written once: each class's table names its own and chains its base
// class's, so a property is encoded and decoded from the same entry.
class PropertyTable {
public:
    PropertyTable(PropertyTable const* base, std::vector<PropertyEntry> entries);

    // Every sent property of the chain, the base class's first.
    void encode(View const& view, nlohmann::json& properties) const;
    // Sets one property: true when set, false when no class in the chain has a settable property
    // of that name, the entry's failure otherwise.
    platform::Result<bool> decode(View& view, std::string_view key, nlohmann::json const& value) const;
    // The names the page receives, for checking the page modules and the protocol against.
    std::vector<std::string_view> sentNames() const;

private:
    PropertyTable const* m_base;
    std::vector<PropertyEntry> m_entries;
};

// Typed entries for the class V: getters take a V const&, setters a V& and the decoded value.
template <typename V> struct PropertyOf {
    // Sent and settable: `get` gives the JSON value, `decode` reads a value (a PropertyCodec
    // decoder), `set` applies it.
    template <typename Get, typename Decode, typename Set>
    static PropertyEntry readWrite(std::string_view name, Get get, Decode decode, Set set)
    {
        return { name, sender(get), applier(decode, set) };
    }
    // Sent, never set from outside.
    template <typename Get> static PropertyEntry readOnly(std::string_view name, Get get)
    {
        return { name, sender(get), nullptr };
    }
    // Set from layouts, never sent under this name.
    template <typename Decode, typename Set>
    static PropertyEntry writeOnly(std::string_view name, Decode decode, Set set)
    {
        return { name, nullptr, applier(decode, set) };
    }
    // Sent, and applied by `apply` (V&, json) -> Result<bool> where a value's check needs the view.
    template <typename Get, typename Apply> static PropertyEntry custom(std::string_view name, Get get, Apply apply)
    {
        return { name, sender(get),
            [apply](View& view, nlohmann::json const& value) { return apply(static_cast<V&>(view), value); } };
    }

private:
    template <typename Get> static auto sender(Get get)
    {
        return [get](View const& view) { return nlohmann::json(get(static_cast<V const&>(view))); };
    }
    template <typename Decode, typename Set> static auto applier(Decode decode, Set set)
    {
        return [decode, set](View& view, nlohmann::json const& value) -> platform::Result<bool> {
            auto decoded = decode(value);
            if (!decoded)
                return platform::Result<bool>::failure(decoded.error());
            set(static_cast<V&>(view), std::move(*decoded));
            return true;
        };
    }
};

}
