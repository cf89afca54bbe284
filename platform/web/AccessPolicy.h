#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel::web {

// Who may use the render server. Decided for every HTTP request and every WebSocket upgrade.
//
// - Listening on loopback only: the Host header must name a loopback host (localhost,
//   127.x.x.x, [::1]) on our port, so a foreign site rebinding its name to 127.0.0.1 is refused.
// - Listening on any other address: every request must carry the access token, either in the
//   query (`?token=...`, as in the address `nimbrel run` prints) or in the cookie set on the
//   first visit. A page request bearing a good token is redirected to the same address without
//   it, so the token does not linger in the address bar or history.
// - A WebSocket upgrade must also come from our own page: its Origin must be http:// plus the
//   Host it was sent to. A page on another site cannot drive the app.
//
// The token is compared in constant time and never logged.
class AccessPolicy {
public:
    AccessPolicy(bool loopbackOnly, std::string token, std::uint16_t port);

    // 128 random bits as 32 lowercase hex digits, from the system's random source.
    static std::string makeToken();

    struct Request {
        std::string_view target; // path and query as received
        std::string_view host; // the Host header ("" when absent)
        std::string_view origin; // the Origin header ("" when absent)
        std::string_view cookie; // the Cookie header ("" when absent)
        bool upgrade { false }; // a WebSocket upgrade
    };

    struct Decision {
        enum class Kind { Allow, RedirectWithCookie, Refuse };
        Kind kind { Kind::Allow };
        unsigned status { 200 }; // 303, 401 or 403 when not allowed as is
        std::string location; // for RedirectWithCookie: the target without the token
        std::string reason; // a short text for the refusal page (never the token)
    };

    Decision check(Request const& request) const;

    bool tokenRequired() const { return !m_loopbackOnly; }
    std::string const& token() const { return m_token; }
    // The Set-Cookie value that keeps the token after the first visit. Named after the port,
    // since browsers share cookies between the ports of one host.
    std::string cookieValue() const;
    std::string cookieName() const;

private:
    bool hostAllowed(std::string_view host) const;
    bool carriesToken(std::string_view value) const;

    bool m_loopbackOnly { true };
    std::string m_token;
    std::uint16_t m_port { 0 };
};

// The target with the `token` query parameter removed (other parameters kept in order).
std::string withoutTokenParameter(std::string_view target);

}
