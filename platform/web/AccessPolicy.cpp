/*
 * Decides whether a request is allowed, refused or redirected. The check runs in a fixed order:
 * the Host header first, then the Origin of an upgrade, then the token, which is looked for in the
 * query before the cookie. The policy holds only its three constructor values and check changes
 * none of them, so each request is judged on its own.
 */
#include "platform/web/AccessPolicy.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace nimbrel::web {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how much of a guess was right. Only a wrong length returns early.
bool constantTimeEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool isLoopbackIPv4(std::string_view host)
{
    // Four decimal parts, the first 127.
    int parts = 0;
    while (true) {
        auto const dot = host.find('.');
        std::string_view const part = host.substr(0, dot);
        unsigned value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || part.size() > 3 || error != std::errc() || end != part.data() + part.size() || value > 255)
            return false;
        if (parts == 0 && value != 127)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        host.remove_prefix(dot + 1);
    }
    // Short forms such as "127.1" have too few parts and fail here.
    return parts == 4;
}

// Calls `visit(name, value)` for each `name=value` pair separated by `separator`.
template <typename Visit> void forEachPair(std::string_view text, char separator, Visit visit)
{
    // Serves both the query ('&') and the Cookie header (';'), where a space usually follows the
    // separator and must be skipped for names to match. A piece without '=' is visited with an
    // empty value, and a repeated name is visited each time.
    while (!text.empty()) {
        auto const end = text.find(separator);
        std::string_view pair = text.substr(0, end);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        auto const equals = pair.find('=');
        if (equals != std::string_view::npos)
            visit(pair.substr(0, equals), pair.substr(equals + 1));
        else
            visit(pair, std::string_view {});
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

std::string_view queryOf(std::string_view target)
{
    auto const question = target.find('?');
    return question == std::string_view::npos ? std::string_view {} : target.substr(question + 1);
}

}

AccessPolicy::AccessPolicy(bool loopbackOnly, std::string token, std::uint16_t port)
    : m_loopbackOnly(loopbackOnly)
    , m_token(std::move(token))
    , m_port(port)
{
}

std::string AccessPolicy::makeToken()
{
    std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    // Each 32-bit word gives eight digits, lowest four bits first, so four words make 32 digits.
    for (int word = 0; word < 4; ++word) {
        std::uint32_t value = device();
        for (int nibble = 0; nibble < 8; ++nibble, value >>= 4)
            token.push_back(digits[value & 0xF]);
    }
    return token;
}

std::string AccessPolicy::cookieName() const
{
    return "nimbrel_token_" + std::to_string(m_port);
}

std::string AccessPolicy::cookieValue() const
{
    // HttpOnly hides the cookie from page scripts, and SameSite=Strict keeps browsers from sending
    // it with requests that other sites start.
    return cookieName() + "=" + m_token + "; Path=/; HttpOnly; SameSite=Strict";
}

bool AccessPolicy::carriesToken(std::string_view value) const
{
    // An empty token matches nothing; otherwise a bare "token=" would equal it.
    return !m_token.empty() && constantTimeEquals(value, m_token);
}

bool AccessPolicy::hostAllowed(std::string_view host) const
{
    if (!m_loopbackOnly)
        return true; // the token guards a server reachable from elsewhere
    std::string_view name = host;
    std::string_view port;
    // An IPv6 address has colons of its own, so the port is looked for only after the closing
    // bracket. For "[::1]:8080" the name is "[::1]", brackets kept for the comparison below, and
    // the port is "8080".
    if (!host.empty() && host.front() == '[') {
        auto const close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = host.substr(0, close + 1);
        std::string_view const after = host.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return false;
            port = after.substr(1);
        }
    } else if (auto const colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    // A Host without a port passes this test; one that is given must be ours.
    if (!port.empty() && port != std::to_string(m_port))
        return false;
    return equalsIgnoringCase(name, "localhost") || name == "[::1]" || isLoopbackIPv4(name);
}

AccessPolicy::Decision AccessPolicy::check(Request const& request) const
{
    using Kind = Decision::Kind;
    if (request.host.empty() || !hostAllowed(request.host))
        return { Kind::Refuse, 403, {}, "This server answers only to its own address." };

    // Comparing against the request's own Host means something only because that Host has already
    // passed hostAllowed.
    if (request.upgrade) {
        std::string expected = "http://";
        expected += request.host;
        if (!equalsIgnoringCase(request.origin, expected))
            return { Kind::Refuse, 403, {}, "Only Nimbrel's own page may connect." };
    }

    if (!tokenRequired())
        return { Kind::Allow, 200, {}, {} };

    bool queryToken = false;
    forEachPair(queryOf(request.target), '&', [&](std::string_view name, std::string_view value) {
        if (name == "token" && carriesToken(value))
            queryToken = true;
    });
    // A good query token wins even when a cookie is present. An upgrade is let through directly,
    // since a browser's WebSocket does not follow a redirect; other requests are sent to the
    // cleaned address with the cookie.
    if (queryToken) {
        if (request.upgrade)
            return { Kind::Allow, 200, {}, {} };
        return { Kind::RedirectWithCookie, 303, withoutTokenParameter(request.target), {} };
    }
    bool cookieToken = false;
    std::string const name = cookieName();
    // One matching cookie is enough, wherever it stands among the others.
    forEachPair(request.cookie, ';', [&](std::string_view cookie, std::string_view value) {
        if (cookie == name && carriesToken(value))
            cookieToken = true;
    });
    if (cookieToken)
        return { Kind::Allow, 200, {}, {} };
    return { Kind::Refuse, 401, {}, "Open the address that nimbrel run printed, with its token." };
}

// Rebuilds the query piece by piece, dropping unnamed pieces too and the '=' of an empty value:
// "/a?token=x&b=1&c=" becomes "/a?b=1&c". If nothing is left, the '?' goes as well.
std::string withoutTokenParameter(std::string_view target)
{
    auto const question = target.find('?');
    if (question == std::string_view::npos)
        return std::string(target);
    std::string result(target.substr(0, question));
    std::string query;
    forEachPair(target.substr(question + 1), '&', [&](std::string_view name, std::string_view value) {
        if (name == "token" || name.empty())
            return;
        query += query.empty() ? "" : "&";
        query += name;
        if (!value.empty()) {
            query += '=';
            query += value;
        }
    });
    if (!query.empty())
        result += "?" + query;
    return result;
}

}
