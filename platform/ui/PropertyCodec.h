#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/Result.h"

namespace nimbrel::ui {

// Property values as JSON, the same in the page protocol and in layout files (PROTOCOL.md).
nlohmann::json encodeRect(Rect const& rect);
nlohmann::json encodeColor(std::optional<Color> const& color);
nlohmann::json encodeTransform(Transform const& transform);
nlohmann::json encodeFont(Font const& font);
nlohmann::json encodePoint(Point const& point);

// Readers for layout files: each fails with a message saying what was expected.
platform::Result<double> decodeNumber(nlohmann::json const& value);
platform::Result<int> decodeInteger(nlohmann::json const& value);
platform::Result<bool> decodeBool(nlohmann::json const& value);
platform::Result<std::string> decodeString(nlohmann::json const& value);
platform::Result<std::vector<std::string>> decodeStrings(nlohmann::json const& value);
platform::Result<Rect> decodeRect(nlohmann::json const& value);
// "#RRGGBB", "#RRGGBBAA", [r,g,b] or [r,g,b,a] with components 0..1, or null (clear).
platform::Result<std::optional<Color>> decodeColor(nlohmann::json const& value);
// A number (uniform scale) or [sx, sy].
platform::Result<Transform> decodeTransform(nlohmann::json const& value);
// {"family": "...", "size": n}; family may be omitted or null.
platform::Result<Font> decodeFont(nlohmann::json const& value);

// One of a fixed set of names: {"left", TextAlignment::Left}, ...
template <typename Enum>
platform::Result<Enum> decodeChoice(
    nlohmann::json const& value, std::initializer_list<std::pair<std::string_view, Enum>> choices)
{
    std::string expected;
    for (auto const& [name, choice] : choices) {
        if (value.is_string() && value.get_ref<std::string const&>() == name)
            return choice;
        expected += (expected.empty() ? "" : ", ") + std::string("\"") + std::string(name) + "\"";
    }
    return platform::Result<Enum>::failure("expected one of " + expected);
}

}
