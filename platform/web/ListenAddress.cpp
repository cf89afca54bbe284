/*
 * Reads a listen address by trying it as IPv4, then as IPv6, and writes the parsed bytes back as
 * text, so different spellings of one address come out alike. hostForUrl turns the result into
 * something a browser can open.
 */
#include "platform/web/ListenAddress.h"

#include <arpa/inet.h>
#include <cstring>

namespace nimbrel::web {

std::optional<ListenAddress> ListenAddress::parse(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // INET6_ADDRSTRLEN counts the terminating null, so text of that length or more cannot be a
    // literal.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN)
        return std::nullopt;
    std::string const literal(text);
    char buffer[INET6_ADDRSTRLEN] {};

    in_addr v4 {};
    if (::inet_pton(AF_INET, literal.c_str(), &v4) == 1) {
        ListenAddress address;
        ::inet_ntop(AF_INET, &v4, buffer, sizeof buffer);
        address.text = buffer;
        std::uint32_t const host = ntohl(v4.s_addr);
        address.isLoopback = (host >> 24) == 127;
        address.isUnspecified = host == 0;
        return address;
    }
    in6_addr v6 {};
    if (::inet_pton(AF_INET6, literal.c_str(), &v6) == 1) {
        ListenAddress address;
        ::inet_ntop(AF_INET6, &v6, buffer, sizeof buffer);
        address.text = buffer;
        address.isV6 = true;
        address.isLoopback = IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
        address.isUnspecified = IN6_IS_ADDR_UNSPECIFIED(&v6);
        return address;
    }
    return std::nullopt;
}

std::string ListenAddress::hostForUrl() const
{
    if (isUnspecified)
        return isV6 ? "[::1]" : "127.0.0.1";
    return isV6 ? "[" + text + "]" : text;
}

}
