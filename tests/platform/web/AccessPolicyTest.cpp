/*
 * Checks how AccessPolicy answers requests in its two modes: on loopback it judges the Host and
 * Origin, and beyond loopback it also demands a token. Tables of requests go through
 * expectDecisions, which compares the decision's kind and HTTP status. A token arriving in the
 * query is answered with a redirect that moves it into a cookie, and later requests are let in by
 * that cookie. The remaining tests cover the redirect target, the cookie's text and the making of
 * tokens.
 */
#include "platform/web/AccessPolicy.h"

#include <gtest/gtest.h>

namespace nimbrel::web {
namespace {

using Kind = AccessPolicy::Decision::Kind;
// The tables also spell this value out inside request targets, so a change here must be made there
// too.
constexpr char const* kToken = "0123456789abcdef0123456789abcdef";

struct AccessCase {
    char const* what;
    // Filled in the order target, Host, Origin, cookies, and whether the request is an upgrade.
    AccessPolicy::Request request;
    Kind kind;
    unsigned status;
};

void expectDecisions(AccessPolicy const& policy, std::initializer_list<AccessCase> cases)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const decision = policy.check(c.request);
        EXPECT_EQ(decision.kind, c.kind);
        EXPECT_EQ(decision.status, c.status);
        // No reason may quote the token, whatever the outcome, since a reason could end up in a
        // response or a log.
        EXPECT_EQ(decision.reason.find(kToken), std::string::npos);
    }
}

// The first argument selects loopback mode, where no token is required even though one is given.
TEST(AccessPolicy, OnLoopbackAcceptsOnlyLoopbackHostsAndOurOwnOrigin)
{
    AccessPolicy const policy(true, kToken, 8470);
    expectDecisions(policy,
        {
            { "localhost", { "/", "localhost:8470", "", "", false }, Kind::Allow, 200 },
            { "LOCALHOST without port", { "/", "LOCALHOST", "", "", false }, Kind::Allow, 200 },
            { "127.0.0.1", { "/app.js", "127.0.0.1:8470", "", "", false }, Kind::Allow, 200 },
            { "127.1.2.3", { "/", "127.1.2.3:8470", "", "", false }, Kind::Allow, 200 },
            { "[::1]", { "/", "[::1]:8470", "", "", false }, Kind::Allow, 200 },
            { "rebound name", { "/", "evil.example:8470", "", "", false }, Kind::Refuse, 403 },
            { "no host", { "/", "", "", "", false }, Kind::Refuse, 403 },
            { "other port", { "/", "localhost:9999", "", "", false }, Kind::Refuse, 403 },
            { "almost loopback", { "/", "127.0.0.1.evil.example", "", "", false }, Kind::Refuse, 403 },
            { "lan address", { "/", "192.168.1.2:8470", "", "", false }, Kind::Refuse, 403 },
            { "bad bracket", { "/", "[::1", "", "", false }, Kind::Refuse, 403 },
            { "own origin", { "/ui", "localhost:8470", "http://localhost:8470", "", true }, Kind::Allow, 200 },
            { "foreign origin", { "/ui", "localhost:8470", "http://evil.example", "", true }, Kind::Refuse, 403 },
            { "origin of another port", { "/ui", "localhost:8470", "http://localhost:8471", "", true }, Kind::Refuse,
                403 },
            { "https origin", { "/ui", "localhost:8470", "https://localhost:8470", "", true }, Kind::Refuse, 403 },
            { "no origin", { "/ui", "localhost:8470", "", "", true }, Kind::Refuse, 403 },
            { "null origin", { "/ui", "localhost:8470", "null", "", true }, Kind::Refuse, 403 },
        });
    EXPECT_FALSE(policy.tokenRequired());
}

// Any Host will do in this mode, even "h". A missing or wrong token gives 401, while a foreign
// Origin on an upgrade gives 403 even with the right cookie.
TEST(AccessPolicy, BeyondLoopbackEveryRequestNeedsTheToken)
{
    AccessPolicy const policy(false, kToken, 8470);
    std::string const cookie = policy.cookieName() + "=" + kToken;
    // Browsers share cookies between ports of one host, so the port is part of the cookie's name
    // and a server on 9999 does not overwrite ours.
    std::string const otherPortCookie = std::string("nimbrel_token_9999=") + kToken;
    expectDecisions(policy,
        {
            { "nothing", { "/", "192.168.1.2:8470", "", "", false }, Kind::Refuse, 401 },
            { "asset without token", { "/app.js", "192.168.1.2:8470", "", "", false }, Kind::Refuse, 401 },
            { "wrong token", { "/?token=00000000000000000000000000000000", "h:8470", "", "", false }, Kind::Refuse,
                401 },
            { "token prefix", { "/?token=0123456789abcdef", "h:8470", "", "", false }, Kind::Refuse, 401 },
            { "token in query", { "/?token=0123456789abcdef0123456789abcdef", "h:8470", "", "", false },
                Kind::RedirectWithCookie, 303 },
            { "token in cookie", { "/app.js", "h:8470", "", cookie, false }, Kind::Allow, 200 },
            { "cookie among others", { "/", "h:8470", "", "a=1; " + cookie + "; b=2", false }, Kind::Allow, 200 },
            { "cookie of another port", { "/", "h:8470", "", otherPortCookie, false }, Kind::Refuse, 401 },
            { "upgrade with cookie", { "/ui", "h:8470", "http://h:8470", cookie, true }, Kind::Allow, 200 },
            { "upgrade without token", { "/ui", "h:8470", "http://h:8470", "", true }, Kind::Refuse, 401 },
            { "upgrade, foreign origin", { "/ui", "h:8470", "http://evil.example", cookie, true }, Kind::Refuse, 403 },
        });
    EXPECT_TRUE(policy.tokenRequired());
}

TEST(AccessPolicy, TheRedirectDropsOnlyTheTokenAndTheCookieKeepsIt)
{
    AccessPolicy const policy(false, kToken, 8470);
    // The parameter is cut from the middle, and its neighbours keep their order and form,
    // including "b" without a value.
    auto const decision = policy.check({ "/?a=1&token=0123456789abcdef0123456789abcdef&b", "h", "", "", false });
    EXPECT_EQ(decision.location, "/?a=1&b");
    // When the token was the only parameter, the question mark goes as well.
    EXPECT_EQ(withoutTokenParameter("/?token=x"), "/");
    EXPECT_EQ(withoutTokenParameter("/page"), "/page");
    EXPECT_EQ(
        policy.cookieValue(), "nimbrel_token_8470=0123456789abcdef0123456789abcdef; Path=/; HttpOnly; SameSite=Strict");
}

TEST(AccessPolicy, TokensAreLongAndFresh)
{
    std::string const a = AccessPolicy::makeToken();
    std::string const b = AccessPolicy::makeToken();
    // 32 hexadecimal digits carry 128 bits, so two equal tokens in a row would point to a fixed or
    // repeating source.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

}
}
