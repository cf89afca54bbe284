#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/ui/Result.h"

namespace nimbrel::ui {

class View;

// A new view of the named class ("Button", "Label", ...); null for an unknown class.
std::shared_ptr<View> makeViewOfClass(std::string_view className);

// Sets one layout property on the view. Ok(true) when set, Ok(false) when the key is not a
// property of the view's class, a failure saying what was wrong with the value otherwise.
Result<bool> applyLayoutProperty(View& view, std::string_view key, nlohmann::json const& value);

}
