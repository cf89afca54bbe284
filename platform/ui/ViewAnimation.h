#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/AnimationCurve.h"

namespace nimbrel::ui {

class AnimationGroup;

// The view properties a view-animation block animates.
enum class AnimatableProperty { Frame, Alpha, Transform, BackgroundColor };

std::string_view propertyName(AnimatableProperty property);

// One property of one view moving from the value it showed when the block ran to its new model
// value. Values are component lists (a frame has four, alpha one, a transform two, a colour four).
struct ViewAnimation {
    AnimatableProperty property { AnimatableProperty::Alpha };
    std::vector<double> from;
    std::vector<double> to;
    double begin { 0 }; // the block's start time plus its delay
    double duration { 0 };
    AnimationCurve curve { AnimationCurve::EaseInOut };
    std::optional<SpringCurve> spring; // replaces the curve when present
    std::uint64_t serial { 0 };
    std::weak_ptr<AnimationGroup> group; // the group is owned by its timers, never by views

    double end() const { return begin + duration; }
    // 0 before the begin, 1 from the end on; a spring may pass 1 on the way.
    double progressAt(double time) const;
    std::vector<double> valueAt(double time) const;
};

}
