#pragma once

#include <string>
#include <string_view>

#include "settings/SettingsKeys.h"

// Keys the secondary screens add to the shared ones, with their type.
namespace nimbrel::settings::keys {

// The desktop application's page, which the showcase screen's app button opens. Only an http or
// https address is ever opened; absent or empty, the built-in address below is used.
inline constexpr Key<std::string> desktopAppAddress { "desktopAppAddress" };
inline constexpr std::string_view defaultDesktopAppAddress = "https://www.example.com/nimbrel-desktop";

}
