#include "platform/ui/Button.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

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
    return "normal";
}

std::optional<ControlState> controlStateNamed(std::string_view name)
{
    for (auto state : { ControlState::Normal, ControlState::Selected, ControlState::Disabled }) {
        if (controlStateName(state) == name)
            return state;
    }
    return std::nullopt;
}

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
    m_titles[state] = std::move(title);
    changed();
}

std::optional<Color> Button::titleColor(ControlState state) const
{
    return lookup(m_titleColors, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state)
{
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

void Button::encodeProperties(nlohmann::json& properties) const
{
    Control::encodeProperties(properties);
    nlohmann::json titles = nlohmann::json::object();
    for (auto const& [state, title] : m_titles)
        titles[std::string(controlStateName(state))] = title;
    nlohmann::json colors = nlohmann::json::object();
    for (auto const& [state, color] : m_titleColors)
        colors[std::string(controlStateName(state))] = encodeColor(color);
    nlohmann::json images = nlohmann::json::object();
    for (auto const& [state, image] : m_images)
        images[std::string(controlStateName(state))] = image;
    nlohmann::json labels = nlohmann::json::object();
    for (auto const& [state, label] : m_accessibilityLabels)
        labels[std::string(controlStateName(state))] = label;
    properties["titles"] = std::move(titles);
    properties["accessibilityLabels"] = std::move(labels);
    properties["titleColors"] = std::move(colors);
    properties["images"] = std::move(images);
    properties["font"] = encodeFont(m_font);
    properties["selected"] = m_selected;
}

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

platform::Result<bool> Button::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "selected")
        return decodeInto(value, decodeBool, [&](bool selected) { setSelected(selected); });
    if (key == "title")
        return decodeInto(value, decodeString, [&](std::string title) { setTitle(std::move(title)); });
    if (key == "image")
        return decodeInto(value, decodeString, [&](std::string image) { setImage(std::move(image)); });
    if (key == "titleColor")
        return decodeInto(value, decodeColor, [&](auto color) { setTitleColor(color); });
    if (key == "font")
        return decodeInto(value, decodeFont, [&](Font font) { setFont(std::move(font)); });
    if (key == "titles" || key == "images" || key == "titleColors" || key == "accessibilityLabels") {
        auto states = decodeStateMap(value);
        if (!states)
            return platform::Result<bool>::failure(states.error());
        for (auto const& [state, item] : *states) {
            if (key == "titleColors") {
                auto color = decodeColor(item);
                if (!color)
                    return platform::Result<bool>::failure(color.error());
                setTitleColor(*color, state);
                continue;
            }
            auto text = decodeString(item);
            if (!text)
                return platform::Result<bool>::failure(text.error());
            if (key == "titles")
                setTitle(*text, state);
            else if (key == "accessibilityLabels")
                setAccessibilityLabel(*text, state);
            else
                setImage(*text, state);
        }
        return true;
    }
    return Control::decodeProperty(key, value);
}

bool Button::takesUserEvent(UserEventKind kind) const
{
    return kind == UserEventKind::Tap || Control::takesUserEvent(kind);
}

platform::Status Button::applyUserEvent(UserEvent const& event)
{
    auto status = Control::applyUserEvent(event);
    if (status && event.kind == UserEventKind::Tap)
        sendActions(ControlEvent::TouchUpInside);
    return status;
}

}
