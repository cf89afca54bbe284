#include "platform/ui/WebAddress.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace nimbrel::ui {

bool isOpenableAddress(std::string_view address)
{
    constexpr std::size_t longestAddress = 2048;
    if (address.empty() || address.size() > longestAddress)
        return false;
    // Printable ASCII only: text with a space, a control character or another encoding's bytes is
    // not one address.
    if (!std::all_of(address.begin(), address.end(), [](unsigned char c) { return c > ' ' && c < 0x7f; }))
        return false;
    auto const colon = address.find("://");
    if (colon == std::string_view::npos)
        return false;
    std::string scheme(address.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https")
        return false;
    // A host is required: the authority (user part and port included) runs to the first '/', '?'
    // or '#'. A backslash there makes a different address of it to some browsers.
    auto const rest = address.substr(colon + 3);
    auto const authority = rest.substr(0, rest.find_first_of("/?#"));
    auto const at = authority.rfind('@');
    auto const host = authority.substr(at == std::string_view::npos ? 0 : at + 1);
    return !host.empty() && host.front() != ':' && authority.find('\\') == std::string_view::npos;
}

}
