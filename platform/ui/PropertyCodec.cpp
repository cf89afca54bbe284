/*
 * Converts rectangles, colours, transforms, fonts and points to JSON, and reads layout values back
 * with checks. The decoders test the JSON type before calling get, so a value of the wrong type
 * becomes a failure and not an exception. Those for rectangles, colours and transforms read their
 * arrays through decodeNumbers, which passes each element to decodeNumber, and replace its message
 * with one naming the form they expect. Colours and transforms can be read in more forms than the
 * encoders write.
 */
#include "platform/ui/PropertyCodec.h"

#include <cmath>
#include <limits>

#include "platform/HexDigit.h"

namespace nimbrel::ui {

using nlohmann::json;

// The order of the numbers must stay that of decodeRect, which reads them by position.
json encodeRect(Rect const& rect)
{
    return json::array({ rect.x, rect.y, rect.width, rect.height });
}

// No colour is written as null, which decodeColor reads back as an empty optional.
json encodeColor(std::optional<Color> const& color)
{
    if (!color)
        return nullptr;
    return json::array({ color->red, color->green, color->blue, color->alpha });
}

json encodeTransform(Transform const& transform)
{
    return json::array({ transform.scaleX, transform.scaleY });
}

// An empty family is sent as null; decodeFont takes null to mean that the family of a default Font
// stays.
json encodeFont(Font const& font)
{
    json family = font.family.empty() ? json(nullptr) : json(font.family);
    return json { { "family", family }, { "size", font.size } };
}

json encodePoint(Point const& point)
{
    return json::array({ point.x, point.y });
}

platform::Result<double> decodeNumber(json const& value)
{
    if (!value.is_number())
        return platform::Result<double>::failure("expected a number");
    double const number = value.get<double>();
    // A json value built in code can hold NaN or infinity, and NaN would slip through later checks
    // such as n[2] < 0, because comparisons with it are false.
    if (!std::isfinite(number))
        return platform::Result<double>::failure("expected a finite number");
    return number;
}

platform::Result<int> decodeInteger(json const& value)
{
    // This goes by how the number is stored, so 3.0 is refused although its value is whole.
    if (!value.is_number_integer())
        return platform::Result<int>::failure("expected an integer");
    auto const number = value.get<std::int64_t>();
    // Compared while still 64 bits wide, since the cast below would change a number that does not
    // fit: 3000000000 is refused here.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return platform::Result<int>::failure("integer out of range");
    return static_cast<int>(number);
}

platform::Result<bool> decodeBool(json const& value)
{
    if (!value.is_boolean())
        return platform::Result<bool>::failure("expected true or false");
    return value.get<bool>();
}

platform::Result<std::string> decodeString(json const& value)
{
    if (!value.is_string())
        return platform::Result<std::string>::failure("expected a string");
    return value.get<std::string>();
}

// One item that is not a string fails the whole list; an empty array gives an empty list.
platform::Result<std::vector<std::string>> decodeStrings(json const& value)
{
    if (!value.is_array())
        return platform::Result<std::vector<std::string>>::failure("expected an array of strings");
    std::vector<std::string> strings;
    for (auto const& item : value) {
        if (!item.is_string())
            return platform::Result<std::vector<std::string>>::failure("expected an array of strings");
        strings.push_back(item.get<std::string>());
    }
    return strings;
}

// Both bounds are inclusive. The message names one count when they are equal, as in "4 numbers",
// and otherwise a range, as in "3 to 4 numbers".
static platform::Result<std::vector<double>> decodeNumbers(json const& value, std::size_t minimum, std::size_t maximum)
{
    if (!value.is_array() || value.size() < minimum || value.size() > maximum)
        return platform::Result<std::vector<double>>::failure("expected an array of " + std::to_string(minimum)
            + (minimum == maximum ? "" : " to " + std::to_string(maximum)) + " numbers");
    std::vector<double> numbers;
    for (auto const& item : value) {
        auto number = decodeNumber(item);
        if (!number)
            return platform::Result<std::vector<double>>::failure("expected an array of numbers");
        numbers.push_back(*number);
    }
    return numbers;
}

platform::Result<Rect> decodeRect(json const& value)
{
    auto numbers = decodeNumbers(value, 4, 4);
    if (!numbers)
        return platform::Result<Rect>::failure("expected [x, y, width, height]");
    auto const& n = *numbers;
    // Zero sizes pass, and x and y may be negative.
    if (n[2] < 0 || n[3] < 0)
        return platform::Result<Rect>::failure("width and height must not be negative");
    return Rect { n[0], n[1], n[2], n[3] };
}

platform::Result<std::optional<Color>> decodeColor(json const& value)
{
    using ColorResult = platform::Result<std::optional<Color>>;
    // Null is a success that holds no colour, so callers must tell it apart from a failed result.
    if (value.is_null())
        return std::optional<Color> {};
    if (value.is_string()) {
        auto const text = value.get<std::string>();
        if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
            return ColorResult::failure("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        // Alpha starts at 1, so a colour written with six digits is opaque.
        double components[4] = { 0, 0, 0, 1 };
        // Each pass reads the two digits at 1 + 2i and 2 + 2i: length 7 gives three passes and
        // length 9 gives four. "#FF8000" becomes 1, 128 / 255 (about 0.502) and 0, with alpha left
        // at 1.
        for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
            int const high = platform::hexDigitValue(text[1 + i * 2]);
            int const low = platform::hexDigitValue(text[2 + i * 2]);
            if (high < 0 || low < 0)
                return ColorResult::failure("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
            components[i] = (high * 16 + low) / 255.0;
        }
        return std::optional<Color>(Color { components[0], components[1], components[2], components[3] });
    }
    auto numbers = decodeNumbers(value, 3, 4);
    if (!numbers)
        return ColorResult::failure("expected a colour \"#RRGGBB\", [r, g, b, a] or null");
    // Only the array form needs this check, since a pair of hex digits divided by 255 cannot leave
    // 0 to 1.
    for (double component : *numbers) {
        if (component < 0 || component > 1)
            return ColorResult::failure("colour components must lie between 0 and 1");
    }
    auto const& n = *numbers;
    return std::optional<Color>(Color { n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0 });
}

platform::Result<Transform> decodeTransform(json const& value)
{
    // A single number scales both axes alike: 2 does the same as [2, 2]. Zero and negative scales
    // are accepted.
    if (value.is_number()) {
        auto scale = decodeNumber(value);
        if (!scale)
            return platform::Result<Transform>::failure(scale.error());
        return Transform::scale(*scale);
    }
    auto numbers = decodeNumbers(value, 2, 2);
    if (!numbers)
        return platform::Result<Transform>::failure("expected a scale or [sx, sy]");
    return Transform::scale((*numbers)[0], (*numbers)[1]);
}

platform::Result<Font> decodeFont(json const& value)
{
    if (!value.is_object())
        return platform::Result<Font>::failure("expected {\"family\": ..., \"size\": ...}");
    Font font;
    // Fields that are absent keep the values of a default Font, so {} is accepted, while a
    // misspelt key fails and is not silently ignored.
    for (auto const& [key, item] : value.items()) {
        if (key == "family") {
            if (item.is_null())
                continue;
            if (!item.is_string())
                return platform::Result<Font>::failure("font family must be a string");
            font.family = item.get<std::string>();
        } else if (key == "size") {
            auto size = decodeNumber(item);
            // The test of size comes first because a failed result has no number to compare.
            if (!size || *size <= 0)
                return platform::Result<Font>::failure("font size must be a positive number");
            font.size = *size;
        } else {
            return platform::Result<Font>::failure("unknown font field '" + key + "'");
        }
    }
    return font;
}

}
