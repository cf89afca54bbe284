#include "screens/showcase/WebAddress.h"

#include <algorithm>
#include <cctype>

namespace nimbrel {

namespace {

constexpr std::size_t longestAddress = 2048;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(),
            [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
}

}

bool isOpenableWebAddress(std::string_view address)
{
    if (address.empty() || address.size() > longestAddress)
        return false;
    // Printable ASCII only: no space, control character or byte of another encoding.
    if (!std::all_of(address.begin(), address.end(), [](char c) { return c > ' ' && c < 0x7f; }))
        return false;
    std::string_view rest;
    if (startsWithNoCase(address, "https://"))
        rest = address.substr(8);
    else if (startsWithNoCase(address, "http://"))
        rest = address.substr(7);
    else
        return false;
    // The host (with any user part and port) runs to the first '/', '?' or '#'; it must not be
    // empty, and a backslash there is a different address to some browsers.
    auto const authority = rest.substr(0, rest.find_first_of("/?#"));
    auto const host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
    return !host.empty() && host.front() != ':' && authority.find('\\') == std::string_view::npos;
}

}
