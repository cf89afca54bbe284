#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::web {

// An address given to --listen: an IPv4 or IPv6 literal (host names are not resolved, so what
// the server binds is exactly what the user typed).
struct ListenAddress {
    std::string text; // canonical literal, e.g. "127.0.0.1", "::1", "0.0.0.0"
    bool isV6 { false };
    bool isLoopback { false }; // 127.0.0.0/8, ::1, ::ffff:127.x.x.x
    bool isUnspecified { false }; // 0.0.0.0 or :: (every interface)

    // Parses "127.0.0.1", "::1" or "[::1]"; nullopt for anything else.
    static std::optional<ListenAddress> parse(std::string_view text);

    // The host part of an address a browser can open ("127.0.0.1", "[::1]"); for an unspecified
    // address, the loopback address of its family.
    std::string hostForUrl() const;
};

}
