/*
 * Declares a text view whose content and style are plain values, read through getters and replaced
 * through setters. The same values are open to JSON through a property table, which the virtual
 * propertyTable() supplies to callers that hold only a View.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {

enum class TextAlignment { Left, Center, Right };

// Static text. Like every non-control view it ignores touches unless told otherwise.
class Label final : public View {
public:
    static constexpr std::string_view typeName = "Label";
    explicit Label(Rect frame = {});
    std::string_view className() const override { return typeName; }

    std::string const& text() const { return m_text; }
    void setText(std::string text);
    Font const& font() const { return m_font; }
    void setFont(Font font);
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(std::optional<Color> color);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    // 0: as many lines as fit, wrapped.
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }

private:
    std::string m_text;
    Font m_font { Font::system(17) };
    // Black from the start; setTextColor can also leave it empty, which is distinct from any
    // colour.
    std::optional<Color> m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Left };
    // Never negative, since setNumberOfLines raises lower values to 0.
    int m_lines { 1 };
};

}
