/*
 * Turns elapsed time into animation progress, either along a cubic Bezier or as a damped spring.
 * The Bezier gives x and y in terms of a parameter s, so progress() first solves x(s) = u
 * numerically and then returns y(s). The spring needs no search: it is a closed formula of the
 * elapsed time.
 */
#include "platform/ui/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace nimbrel::ui {

CubicBezier CubicBezier::forCurve(AnimationCurve curve)
{
    switch (curve) {
    case AnimationCurve::EaseIn:
        return { 0.42, 0, 1, 1 };
    case AnimationCurve::EaseOut:
        return { 0, 0, 0.58, 1 };
    case AnimationCurve::EaseInOut:
        return { 0.42, 0, 0.58, 1 };
    case AnimationCurve::Linear:
        break;
    }
    // Equal x and y control values make progress() return its input unchanged, without solving.
    return { 0, 0, 1, 1 };
}

static double bezierAt(double s, double a, double b)
{
    // One coordinate of the curve with end points 0 and 1 and control values a, b.
    double const inverse = 1 - s;
    return 3 * inverse * inverse * s * a + 3 * inverse * s * s * b + s * s * s;
}

static double bezierSlope(double s, double a, double b)
{
    double const inverse = 1 - s;
    return 3 * inverse * inverse * a + 6 * inverse * s * (b - a) + 3 * s * s * (1 - b);
}

double CubicBezier::progress(double u) const
{
    u = std::clamp(u, 0.0, 1.0);
    if (u == 0 || u == 1 || (x1 == y1 && x2 == y2))
        return u; // the ends, and the straight line, are exact
    // Newton from s = u, then bisection: the same steps as the page, so both agree to 1e-7.
    double s = u;
    for (int step = 0; step < 8; ++step) {
        // For ease-in at u = 0.5, x(0.5) is 0.6575, the error 0.1575 and the slope 1.185, so s
        // moves to about 0.367.
        double const error = bezierAt(s, x1, x2) - u;
        if (std::abs(error) < 1e-7)
            return bezierAt(s, y1, y2);
        double const slope = bezierSlope(s, x1, x2);
        // Dividing by a nearly flat slope would throw s far away, so bisection takes over.
        if (std::abs(slope) < 1e-6)
            break;
        s -= error / slope;
        if (s < 0 || s > 1)
            break;
    }
    double low = 0;
    double high = 1;
    s = u;
    // Halving the bracket relies on x rising with s, which holds while x1 and x2 lie within 0 to
    // 1.
    for (int step = 0; step < 64; ++step) {
        double const x = bezierAt(s, x1, x2);
        if (std::abs(x - u) < 1e-7)
            break;
        if (x < u)
            low = s;
        else
            high = s;
        s = (low + high) / 2;
    }
    return bezierAt(s, y1, y2);
}

double SpringCurve::progress(double elapsed) const
{
    // Tested first, so a zero duration finishes at once and never reaches the divisions below.
    if (duration <= 0 || elapsed >= duration)
        return 1;
    if (elapsed <= 0)
        return 0;
    double const t = elapsed;
    double const v0 = velocity;
    if (damping < 1) {
        double const zeta = std::max(damping, 1e-6);
        // Chosen so the decay factor exp(-zeta * omega0 * t) is 1/1000 at t = duration, whatever
        // the damping.
        double const omega0 = std::log(1000.0) / (zeta * duration);
        double const omegaD = omega0 * std::sqrt(1 - zeta * zeta);
        return 1
            - std::exp(-zeta * omega0 * t)
            * (std::cos(omegaD * t) + ((zeta * omega0 - v0) / omegaD) * std::sin(omegaD * t));
    }
    // Damping of 1 or more all takes this form, without oscillation. With zero velocity, the
    // remainder at t = duration is 10.23 * exp(-9.23), about 0.001.
    double const omega0 = 9.23 / duration;
    return 1 - std::exp(-omega0 * t) * (1 + (omega0 - v0) * t);
}

}
