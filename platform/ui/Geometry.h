#pragma once

namespace nimbrel::ui {

// Points in the 375 x 667 screen's coordinates; y grows downwards.
struct Point {
    double x { 0 };
    double y { 0 };
    bool operator==(Point const&) const = default;
};

struct Size {
    double width { 0 };
    double height { 0 };
    bool operator==(Size const&) const = default;
};

struct Rect {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };

    Point origin() const { return { x, y }; }
    Size size() const { return { width, height }; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool operator==(Rect const&) const = default;
};

// A view's affine transform, restricted to what the screens use: a scale about the view's
// centre, uniform or not (a negative factor mirrors).
struct Transform {
    double scaleX { 1 };
    double scaleY { 1 };

    static Transform identity() { return {}; }
    static Transform scale(double factor) { return { factor, factor }; }
    static Transform scale(double x, double y) { return { x, y }; }
    bool isIdentity() const { return scaleX == 1 && scaleY == 1; }
    bool operator==(Transform const&) const = default;
};

}
