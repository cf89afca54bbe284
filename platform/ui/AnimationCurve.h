#pragma once

namespace nimbrel::ui {

// Timing curves shared with the page (PROTOCOL.md gives the same formulas to the JavaScript side).
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// The CSS cubic Bézier through (0,0), (x1,y1), (x2,y2), (1,1).
struct CubicBezier {
    double x1 { 0 };
    double y1 { 0 };
    double x2 { 1 };
    double y2 { 1 };

    static CubicBezier forCurve(AnimationCurve curve);
    // Progress at time fraction u in [0,1] (clamped): solves x(s) = u, returns y(s).
    double progress(double u) const;
};

// A spring settling within `duration` (DESIGN.md): damping ratio ζ, initial velocity v0 in whole
// distances per second. progress(0) = 0, progress'(0) = v0; progress(t) = 1 from t = duration on.
struct SpringCurve {
    double duration { 0 };
    double damping { 1 };
    double velocity { 0 };

    double progress(double elapsed) const;
};

}
