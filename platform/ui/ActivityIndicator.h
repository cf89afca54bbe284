#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {

// Bars: five vertical bars that stretch and shrink in turn, the middle one first, then its
// neighbours, then the outer ones. Spinner: the usual turning wheel.
enum class ActivityIndicatorStyle { Bars, Spinner };

// A busy indicator drawn and moved by the page while it is animating.
class ActivityIndicator final : public View {
public:
    static constexpr std::string_view typeName = "ActivityIndicator";
    explicit ActivityIndicator(Rect frame = {}, ActivityIndicatorStyle style = ActivityIndicatorStyle::Bars);
    std::string_view className() const override { return typeName; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    ActivityIndicatorStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorStyle style);
    std::optional<Color> tintColor() const { return m_tint; }
    void setTintColor(std::optional<Color> color);
    // The drawing's size in points, centred in the frame.
    double size() const { return m_size; }
    void setSize(double size);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }

private:
    ActivityIndicatorStyle m_style;
    bool m_animating { false };
    std::optional<Color> m_tint { Color::white() };
    double m_size { 40 };
    bool m_hidesWhenStopped { false };
};

}
