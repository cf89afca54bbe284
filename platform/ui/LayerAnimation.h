#pragma once

#include <limits>
#include <optional>
#include <string_view>

#include "platform/ui/AnimationCurve.h"

namespace nimbrel::ui {

// What a layer animation animates. Opacity is the view's alpha; the scales are the transform's.
enum class LayerKeyPath { Opacity, Scale, ScaleX, ScaleY, CornerRadius, BorderWidth };

std::string_view keyPathName(LayerKeyPath keyPath);

// A basic layer animation of one number from `from` to `to`: it changes only what is drawn, never
// the view's model value, and when it is over (after its repeats) the model value shows again.
// One cycle runs from -> to in `duration`, and back again when it auto-reverses.
struct LayerAnimation {
    static constexpr double forever = std::numeric_limits<double>::infinity();

    LayerKeyPath keyPath { LayerKeyPath::Opacity };
    double from { 0 };
    double to { 0 };
    double duration { 0.25 };
    AnimationCurve timing { AnimationCurve::Linear };
    bool autoreverses { false };
    double repeatCount { 1 }; // cycles; `forever` repeats without end
    double beginTime { 0 }; // set on the app clock when the animation is added to a view

    static LayerAnimation basic(LayerKeyPath keyPath, double from, double to, double duration)
    {
        LayerAnimation animation;
        animation.keyPath = keyPath;
        animation.from = from;
        animation.to = to;
        animation.duration = duration;
        return animation;
    }

    double cycleDuration() const { return duration * (autoreverses ? 2 : 1); }
    // When the animation is over; infinity when it repeats forever.
    double endTime() const;
    // The animated value at `time`, or nullopt before it begins and once it is over.
    std::optional<double> valueAt(double time) const;
    bool operator==(LayerAnimation const&) const = default;
};

}
