/*
 * Implements a button whose titles, colours, images and accessibility labels sit in maps keyed by
 * state, together with the property table that reads and sets them by name. Getters go through
 * lookup() for the fallback, and setters store or erase a single state's entry and then call
 * changed(). The table's setters call these same public methods, so a value from JSON follows the
 * same path as one set by code. A tap enters through applyUserEvent() and leaves as a
 * TouchUpInside action.
 */
#include "platform/ui/Button.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

std::string_view controlStateName(ControlState state)
{
    switch (state) {
    case ControlState::Normal:
        return "normal";
    case ControlState::Selected:
        return "selected";
    case ControlState::Disabled:
        return "disabled";
    }
    // Reached only by a value outside the three enumerators.
    return "normal";
}

std::optional<ControlState> controlStateNamed(std::string_view name)
{
    // Searching through controlStateName() keeps the spelling in one place, but a new state must
    // also join this list or its name will not be recognised. The match is exact: "Selected" gives
    // nullopt.
    for (auto state : { ControlState::Normal, ControlState::Selected, ControlState::Disabled }) {
        if (controlStateName(state) == name)
            return state;
    }
    return std::nullopt;
}

// Returns a copy of the state's own entry, else of the Normal one. With Normal "Play" and Selected
// "Stop", Disabled reads "Play"; with only Selected set, Normal and Disabled find nothing and the
// caller supplies the default.
template <typename Map>
static auto lookup(Map const& map, ControlState state) -> std::optional<typename Map::mapped_type>
{
    if (auto it = map.find(state); it != map.end())
        return it->second;
    if (auto it = map.find(ControlState::Normal); it != map.end())
        return it->second;
    return std::nullopt;
}

void Button::setSelected(bool selected)
{
    m_selected = selected;
    changed();
}

std::string Button::title(ControlState state) const
{
    return lookup(m_titles, state).value_or(std::string {});
}

void Button::setTitle(std::string title, ControlState state)
{
    // An empty title is stored, unlike an empty image or label: a Selected title of "" reads as
    // empty and does not fall back to Normal.
    m_titles[state] = std::move(title);
    changed();
}

std::optional<Color> Button::titleColor(ControlState state) const
{
    return lookup(m_titleColors, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state)
{
    // No colour means removing the state's entry, after which the state reads the Normal colour
    // again. Removing the Normal entry leaves states without their own colour with none.
    if (color)
        m_titleColors[state] = *color;
    else
        m_titleColors.erase(state);
    changed();
}

std::string Button::image(ControlState state) const
{
    return lookup(m_images, state).value_or(std::string {});
}

std::string Button::accessibilityLabel(ControlState state) const
{
    // The Normal entry comes before the view's own label: with Normal "Play" and nothing for
    // Disabled, Disabled reads "Play". The view's label is used only when both entries are absent.
    return lookup(m_accessibilityLabels, state).value_or(accessibilityLabel());
}

// An empty text removes the state's own entry, so the state falls back again.
static void setStateText(std::map<ControlState, std::string>& map, ControlState state, std::string text)
{
    if (text.empty())
        map.erase(state);
    else
        map[state] = std::move(text);
}

void Button::setAccessibilityLabel(std::string label, ControlState state)
{
    setStateText(m_accessibilityLabels, state, std::move(label));
    changed();
}

void Button::setImage(std::string path, ControlState state)
{
    setStateText(m_images, state, std::move(path));
    changed();
}

void Button::setFont(Font font)
{
    m_font = std::move(font);
    changed();
}

// Checks the shape and the state names but leaves the values as raw JSON for the property's own
// decoder. One unknown name rejects the whole object before any state is set.
static platform::Result<std::map<ControlState, nlohmann::json>> decodeStateMap(nlohmann::json const& value)
{
    using MapResult = platform::Result<std::map<ControlState, nlohmann::json>>;
    if (!value.is_object())
        return MapResult::failure("expected an object of states (normal, selected, disabled)");
    std::map<ControlState, nlohmann::json> states;
    for (auto const& [key, item] : value.items()) {
        auto state = controlStateNamed(key);
        if (!state)
            return MapResult::failure("unknown button state '" + key + "'");
        states[*state] = item;
    }
    return states;
}

// A per-state property ("titles", "images", ...): sent as {state name: value}; set from such an
// object one state at a time with `decode` and `set` (Button&, value, state).
template <typename Item, typename Encode, typename Decode, typename Set>
static PropertyEntry stateMapProperty(
    std::string_view name, std::map<ControlState, Item> Button::*member, Encode encode, Decode decode, Set set)
{
    return PropertyOf<Button>::custom(
        name,
        [member, encode](Button const& button) {
            nlohmann::json items = nlohmann::json::object();
            // Only entries really present are sent, without the fallback applied, so a reader of
            // the object has to fall back to "normal" itself.
            for (auto const& [state, item] : button.*member)
                items[std::string(controlStateName(state))] = encode(item);
            return items;
        },
        [decode, set](Button& button, nlohmann::json const& value) -> platform::Result<bool> {
            auto states = decodeStateMap(value);
            if (!states)
                return platform::Result<bool>::failure(states.error());
            // The map iterates in enum order, whatever the order in the JSON, and each state is
            // set as soon as it is decoded. A bad "disabled" value therefore fails the call after
            // "normal" has been set.
            for (auto const& [state, item] : *states) {
                auto decoded = decode(item);
                if (!decoded)
                    return platform::Result<bool>::failure(decoded.error());
                set(button, std::move(*decoded), state);
            }
            return true;
        });
}

PropertyTable const& Button::classProperties()
{
    using P = PropertyOf<Button>;
    auto asIs = [](std::string const& text) { return text; };
    // Built once, on the first call, and linked to the table of Control; asking for that table
    // through a function makes sure it exists by then.
    static PropertyTable const table(&Control::classProperties(),
        {
            stateMapProperty("titles", &Button::m_titles, asIs, decodeString,
                [](Button& button, std::string title, ControlState state) {
                    button.setTitle(std::move(title), state);
                }),
            stateMapProperty("accessibilityLabels", &Button::m_accessibilityLabels, asIs, decodeString,
                [](Button& button, std::string label, ControlState state) {
                    button.setAccessibilityLabel(std::move(label), state);
                }),
            stateMapProperty(
                "titleColors", &Button::m_titleColors, [](Color const& color) { return encodeColor(color); },
                decodeColor,
                [](Button& button, auto color, ControlState state) { button.setTitleColor(color, state); }),
            stateMapProperty("images", &Button::m_images, asIs, decodeString,
                [](Button& button, std::string image, ControlState state) {
                    button.setImage(std::move(image), state);
                }),
            P::readWrite(
                "font", [](Button const& button) { return encodeFont(button.m_font); }, decodeFont,
                [](Button& button, Font font) { button.setFont(std::move(font)); }),
            P::readWrite(
                "selected", [](Button const& button) { return button.m_selected; }, decodeBool,
                [](Button& button, bool selected) { button.setSelected(selected); }),
            // Shorthands for the Normal state's entry, as layouts usually write them.
            P::writeOnly(
                "title", decodeString, [](Button& button, std::string title) { button.setTitle(std::move(title)); }),
            P::writeOnly(
                "image", decodeString, [](Button& button, std::string image) { button.setImage(std::move(image)); }),
            P::writeOnly("titleColor", decodeColor, [](Button& button, auto color) { button.setTitleColor(color); }),
        });
    return table;
}

bool Button::takesUserEvent(UserEventKind kind) const
{
    // Adds taps to whatever the base class accepts.
    return kind == UserEventKind::Tap || Control::takesUserEvent(kind);
}

platform::Status Button::applyUserEvent(UserEvent const& event)
{
    // The base class judges the event first, and a failure from it keeps the actions from running.
    // An action may release the button, so after sendActions() only the local status is used.
    auto status = Control::applyUserEvent(event);
    if (status && event.kind == UserEventKind::Tap)
        sendActions(ControlEvent::TouchUpInside);
    return status;
}

}
