/*
 * Holds a colour as four doubles that are stored without clamping; the default is opaque black,
 * and equality compares the components exactly.
 */
#pragma once

namespace nimbrel::ui {

// An sRGB colour with alpha, components from 0 to 1.
struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    static Color rgb(double red, double green, double blue, double alpha = 1) { return { red, green, blue, alpha }; }
    static Color black() { return { 0, 0, 0, 1 }; }
    static Color white() { return { 1, 1, 1, 1 }; }
    static Color clear() { return { 0, 0, 0, 0 }; }
    bool operator==(Color const&) const = default;
};

}
