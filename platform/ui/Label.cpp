#include "platform/ui/Label.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

namespace nimbrel::ui {

Label::Label(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void Label::setText(std::string text)
{
    m_text = std::move(text);
    changed();
}

void Label::setFont(Font font)
{
    m_font = std::move(font);
    changed();
}

void Label::setTextColor(std::optional<Color> color)
{
    m_textColor = color;
    changed();
}

void Label::setAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    changed();
}

void Label::setNumberOfLines(int lines)
{
    m_lines = std::max(0, lines);
    changed();
}

void Label::encodeProperties(nlohmann::json& properties) const
{
    View::encodeProperties(properties);
    properties["text"] = m_text;
    properties["font"] = encodeFont(m_font);
    properties["textColor"] = encodeColor(m_textColor);
    properties["alignment"] = m_alignment == TextAlignment::Left ? "left"
        : m_alignment == TextAlignment::Center                   ? "center"
                                                                 : "right";
    properties["lines"] = m_lines;
}

platform::Result<bool> Label::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "text")
        return decodeInto(value, decodeString, [&](std::string text) { setText(std::move(text)); });
    if (key == "font")
        return decodeInto(value, decodeFont, [&](Font font) { setFont(std::move(font)); });
    if (key == "textColor")
        return decodeInto(value, decodeColor, [&](auto color) { setTextColor(color); });
    if (key == "lines")
        return decodeInto(value, decodeInteger, [&](int lines) { setNumberOfLines(lines); });
    if (key == "alignment") {
        auto decode = [](nlohmann::json const& item) {
            return decodeChoice<TextAlignment>(item,
                { { "left", TextAlignment::Left }, { "center", TextAlignment::Center },
                    { "right", TextAlignment::Right } });
        };
        return decodeInto(value, decode, [&](TextAlignment alignment) { setAlignment(alignment); });
    }
    return View::decodeProperty(key, value);
}

}
