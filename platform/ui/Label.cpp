/*
 * Stores a label's text and appearance; each setter replaces one field and calls changed(). The
 * property table writes through these setters, so values decoded from JSON get the same treatment,
 * including the clamp on the number of lines.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

Label::Label(Rect frame)
    : View(frame)
{
    // Overrides the interaction state the View constructor left, so it has to run after it.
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
    // A negative count becomes 0, which means no fixed limit: -3 is stored as 0. The "lines"
    // property relies on this, as its decoder checks only for an integer.
    m_lines = std::max(0, lines);
    changed();
}

PropertyTable const& Label::classProperties()
{
    using P = PropertyOf<Label>;
    // Accepts the same three names that the "alignment" getter returns, so a value that was read
    // can be written back.
    auto decodeAlignment = [](nlohmann::json const& item) {
        return decodeChoice<TextAlignment>(item,
            { { "left", TextAlignment::Left }, { "center", TextAlignment::Center },
                { "right", TextAlignment::Right } });
    };
    static PropertyTable const table(&View::classProperties(),
        {
            P::readWrite(
                "text", [](Label const& label) { return label.m_text; }, decodeString,
                [](Label& label, std::string text) { label.setText(std::move(text)); }),
            P::readWrite(
                "font", [](Label const& label) { return encodeFont(label.m_font); }, decodeFont,
                [](Label& label, Font font) { label.setFont(std::move(font)); }),
            P::readWrite(
                "textColor", [](Label const& label) { return encodeColor(label.m_textColor); }, decodeColor,
                [](Label& label, auto color) { label.setTextColor(color); }),
            P::readWrite(
                "alignment",
                [](Label const& label) {
                    // Whatever is neither Left nor Center reads as "right", so a further alignment
                    // would need its own branch here as well as a name in decodeAlignment.
                    return label.m_alignment == TextAlignment::Left  ? "left"
                        : label.m_alignment == TextAlignment::Center ? "center"
                                                                     : "right";
                },
                decodeAlignment, [](Label& label, TextAlignment alignment) { label.setAlignment(alignment); }),
            P::readWrite(
                "lines", [](Label const& label) { return label.m_lines; }, decodeInteger,
                [](Label& label, int lines) { label.setNumberOfLines(lines); }),
        });
    return table;
}

}
