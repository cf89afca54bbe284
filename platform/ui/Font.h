#pragma once

#include <string>

namespace nimbrel::ui {

// A font by family name and size in points; an empty family is the system font.
struct Font {
    std::string family;
    double size { 17 };

    static Font named(std::string family, double size) { return { std::move(family), size }; }
    static Font system(double size) { return { {}, size }; }
    bool operator==(Font const&) const = default;
};

}
