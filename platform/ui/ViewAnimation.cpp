/*
 * Finds where an animation stands at a clock time: the time becomes a progress, and the progress
 * blends each component between its start and end value.
 */
#include "platform/ui/ViewAnimation.h"

namespace nimbrel::ui {

std::string_view propertyName(AnimatableProperty property)
{
    switch (property) {
    case AnimatableProperty::Frame:
        return "frame";
    case AnimatableProperty::Alpha:
        return "alpha";
    case AnimatableProperty::Transform:
        return "transform";
    case AnimatableProperty::BackgroundColor:
        return "backgroundColor";
    }
    return "alpha";
}

double ViewAnimation::progressAt(double time) const
{
    // A hair of tolerance so that the end reached by a clock in whole nanoseconds counts as the end.
    if (time < begin)
        return 0;
    if (time >= end() - 1e-9)
        return 1;
    double const elapsed = time - begin;
    if (spring)
        return spring->progress(elapsed);
    // A zero duration never gets here, because its end is its begin, so this does not divide by
    // zero.
    return CubicBezier::forCurve(curve).progress(elapsed / duration);
}

std::vector<double> ViewAnimation::valueAt(double time) const
{
    double const progress = progressAt(time);
    std::vector<double> value(to.size());
    for (std::size_t i = 0; i < to.size(); ++i) {
        // A component missing from the start list takes its end value and so stands still.
        double const start = i < from.size() ? from[i] : to[i];
        // Progress is not clamped: from 10 to 20, a spring at 1.1 gives 21.
        value[i] = start + (to[i] - start) * progress;
    }
    return value;
}

}
