/*
 * Holds the state of a busy indicator and exposes it both as C++ setters and as a table of named
 * properties. Each setter stores its value and then calls changed(), even when the value is the
 * same as before. Property writes are decoded from JSON and go through those same setters, so both
 * routes end in the same state.
 */
#include "platform/ui/ActivityIndicator.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

ActivityIndicator::ActivityIndicator(Rect frame, ActivityIndicatorStyle style)
    : View(frame)
    , m_style(style)
{
}

void ActivityIndicator::startAnimating()
{
    m_animating = true;
    changed();
}

void ActivityIndicator::stopAnimating()
{
    m_animating = false;
    changed();
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style)
{
    m_style = style;
    changed();
}

void ActivityIndicator::setTintColor(std::optional<Color> color)
{
    m_tint = color;
    changed();
}

void ActivityIndicator::setSize(double size)
{
    // A negative size is stored as 0, so -5 becomes 0. With 0.0 as the first argument, a NaN also
    // ends up as 0, because std::max returns its first argument when the comparison is false.
    m_size = std::max(0.0, size);
    changed();
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    changed();
}

PropertyTable const& ActivityIndicator::classProperties()
{
    using P = PropertyOf<ActivityIndicator>;
    auto decodeStyle = [](nlohmann::json const& item) {
        return decodeChoice<ActivityIndicatorStyle>(
            item, { { "bars", ActivityIndicatorStyle::Bars }, { "spinner", ActivityIndicatorStyle::Spinner } });
    };
    // Built once, on the first call, and shared by every indicator, so the lambdas take the view
    // as a parameter and hold no instance state. It is chained to the table of View.
    static PropertyTable const table(&View::classProperties(),
        {
            P::readWrite(
                "animating", [](ActivityIndicator const& view) { return view.m_animating; }, decodeBool,
                [](ActivityIndicator& view, bool on) { on ? view.startAnimating() : view.stopAnimating(); }),
            P::readWrite(
                "style",
                [](ActivityIndicator const& view) {
                    // These names must match the ones decodeStyle accepts, or a value read here
                    // could not be written back. A style added to the enum would read as "spinner"
                    // until it is handled here.
                    return view.m_style == ActivityIndicatorStyle::Bars ? "bars" : "spinner";
                },
                decodeStyle, [](ActivityIndicator& view, ActivityIndicatorStyle style) { view.setStyle(style); }),
            P::readWrite(
                "tint", [](ActivityIndicator const& view) { return encodeColor(view.m_tint); }, decodeColor,
                [](ActivityIndicator& view, auto color) { view.setTintColor(color); }),
            P::readWrite(
                "size", [](ActivityIndicator const& view) { return view.m_size; }, decodeNumber,
                [](ActivityIndicator& view, double size) { view.setSize(size); }),
            P::readWrite(
                "hidesWhenStopped", [](ActivityIndicator const& view) { return view.m_hidesWhenStopped; }, decodeBool,
                [](ActivityIndicator& view, bool hides) { view.setHidesWhenStopped(hides); }),
        });
    return table;
}

}
