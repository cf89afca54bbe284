/*
 * Builds page addresses from stored settings; the tickets address takes its host through the same
 * fallback lookup as the others.
 */
#include "settings/PageAddresses.h"

#include <algorithm>
#include <cctype>

namespace nimbrel::settings {

std::string pageAddress(platform::SettingsStore const& store, Key<std::string> key, std::string_view fallback)
{
    auto stored = read(store, key);
    // A stored empty string counts as unset.
    return stored.empty() ? std::string(fallback) : stored;
}

platform::Result<std::string> ticketsPageAddress(platform::SettingsStore const& store)
{
    auto const value = read(store, keys::ticketsAccessValue);
    bool const fourDigits = value.size() == 4
        && std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    // Digits need no escaping in the query below.
    if (!fourDigits)
        return platform::Failure { "the tickets page needs a four-digit ticketsAccessValue in the settings" };
    auto host = pageAddress(store, keys::ticketsHost, defaults::ticketsHost);
    // Without this, a host ending in "/" would give "//tickets/".
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + "/tickets/?key=" + value + "&version=1.00&app=Nimbrel";
}

}
