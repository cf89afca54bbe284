/*
 * Maps an animation's key path to its string name and computes, from times alone, when the
 * animation ends and which value it shows at a given moment.
 */
#include "platform/ui/LayerAnimation.h"

#include <cmath>

namespace nimbrel::ui {

std::string_view keyPathName(LayerKeyPath keyPath)
{
    switch (keyPath) {
    case LayerKeyPath::Opacity:
        return "opacity";
    case LayerKeyPath::Scale:
        return "transform.scale";
    case LayerKeyPath::ScaleX:
        return "transform.scale.x";
    case LayerKeyPath::ScaleY:
        return "transform.scale.y";
    case LayerKeyPath::CornerRadius:
        return "cornerRadius";
    case LayerKeyPath::BorderWidth:
        return "borderWidth";
    }
    return "opacity";
}

double LayerAnimation::endTime() const
{
    // Handled apart because a zero cycle times an infinite count would be NaN, not infinity.
    if (std::isinf(repeatCount))
        return forever;
    return beginTime + cycleDuration() * repeatCount;
}

std::optional<double> LayerAnimation::valueAt(double time) const
{
    double const elapsed = time - beginTime;
    if (elapsed < 0 || time >= endTime())
        return std::nullopt;
    double const cycle = cycleDuration();
    if (cycle <= 0)
        return std::nullopt;
    double const local = std::fmod(elapsed, cycle);
    // With duration 2 and autoreverses, the cycle is 4, so local 3 runs backwards to u = 0.5.
    double const u = local < duration ? local / duration : (cycle - local) / duration;
    double const progress = CubicBezier::forCurve(timing).progress(u);
    return from + (to - from) * progress;
}

}
