/*
 * Widens a float to a double by way of its shortest decimal text.
 */
#include "settings/SettingsKeys.h"

#include <array>
#include <charconv>
#include <cmath>

namespace nimbrel::settings {

double storedFloat(float value)
{
    if (!std::isfinite(value))
        return static_cast<double>(value);
    std::array<char, 32> text {};
    auto const written = std::to_chars(text.data(), text.data() + text.size(), value);
    // The plain widening stands if parsing fails, since from_chars then leaves it unchanged.
    double result = static_cast<double>(value);
    std::from_chars(text.data(), written.ptr, result);
    return result;
}

}
