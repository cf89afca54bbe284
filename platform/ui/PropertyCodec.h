#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Result.h"

namespace nimbrel::ui {

// Property values as JSON, the same in the page protocol and in layout files (PROTOCOL.md).
nlohmann::json encodeRect(Rect const& rect);
nlohmann::json encodeColor(std::optional<Color> const& color);
nlohmann::json encodeTransform(Transform const& transform);
nlohmann::json encodeFont(Font const& font);
nlohmann::json encodePoint(Point const& point);

// Readers for layout files: each fails with a message saying what was expected.
Result<double> decodeNumber(nlohmann::json const& value);
Result<int> decodeInteger(nlohmann::json const& value);
Result<bool> decodeBool(nlohmann::json const& value);
Result<std::string> decodeString(nlohmann::json const& value);
Result<std::vector<std::string>> decodeStrings(nlohmann::json const& value);
Result<Rect> decodeRect(nlohmann::json const& value);
// "#RRGGBB", "#RRGGBBAA", [r,g,b] or [r,g,b,a] with components 0..1, or null (clear).
Result<std::optional<Color>> decodeColor(nlohmann::json const& value);
// A number (uniform scale) or [sx, sy].
Result<Transform> decodeTransform(nlohmann::json const& value);
// {"family": "...", "size": n}; family may be omitted or null.
Result<Font> decodeFont(nlohmann::json const& value);

}
