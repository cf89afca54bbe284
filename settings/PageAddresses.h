#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "settings/SettingsKeys.h"

// The web addresses the main screen's menus and the showcase screen open or share. Each is a
// setting whose default lives here; the defaults sit under the reserved example domains until real
// pages exist. Only http and https addresses are ever opened: ui::Application::openURL refuses the
// rest.
namespace nimbrel::settings {

namespace keys {
// The application's rating page in the app store.
inline constexpr Key<std::string> storePageAddress { "storePageAddress" };
// The support site's address (scheme and host); the tickets page is its "/tickets/" path.
inline constexpr Key<std::string> ticketsHost { "ticketsHost" };
// The four-digit access value the tickets page expects. No built-in value: while it is unset (or
// not four digits) the tickets entry is disabled.
inline constexpr Key<std::string> ticketsAccessValue { "ticketsAccessValue" };
// The maker's page in the app store, listing its applications.
inline constexpr Key<std::string> makerPageAddress { "makerPageAddress" };
// The application's web page: the address shared with the share entry.
inline constexpr Key<std::string> appPageAddress { "appPageAddress" };
// The desktop application's page, which the showcase screen's app button opens.
inline constexpr Key<std::string> desktopAppAddress { "desktopAppAddress" };
}

namespace defaults {
inline constexpr std::string_view storePageAddress = "https://apps.example.com/app/nimbrel?ls=1&mt=8";
inline constexpr std::string_view ticketsHost = "https://support.example.com";
inline constexpr std::string_view makerPageAddress = "https://apps.example.com/developer/nimbrel";
inline constexpr std::string_view appPageAddress = "https://nimbrel.example.org/";
inline constexpr std::string_view desktopAppAddress = "https://www.example.com/nimbrel-desktop";
}

// The stored address, or the default while none is stored.
std::string pageAddress(platform::SettingsStore const& store, Key<std::string> key, std::string_view fallback);

// The tickets page: host, "/tickets/", then "key=VALUE&version=1.00&app=Nimbrel". A failure
// while the access value is not exactly four digits.
platform::Result<std::string> ticketsPageAddress(platform::SettingsStore const& store);

}
