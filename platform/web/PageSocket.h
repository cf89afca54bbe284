#pragma once

// Included only by the two Beast translation units. <utility> must come before any Asio
// header: Boost 1.74's Asio does not compile under g++ 12 in C++20 mode otherwise.
#include <utility>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <memory>

namespace nimbrel::web {

class OutboundBudget;
class PageChannel;

// Completes the WebSocket handshake of an upgrade request that AccessPolicy allowed, then
// carries /ui messages between the page and the channel. Messages up to hardMessageLimit reach
// the hub, which answers anything over its own limit with an error; a larger one ends the
// connection unread. An outbound queue larger than maxQueuedBytes, or the page furthest behind
// when all pages' queues together pass the budget's limit, means the page cannot keep up: it is
// closed, and starts again from a snapshot when it reconnects.
void startPageSocket(boost::beast::tcp_stream stream,
    boost::beast::http::request<boost::beast::http::empty_body> request, std::shared_ptr<PageChannel> channel,
    std::shared_ptr<OutboundBudget> budget);

inline constexpr std::size_t hardMessageLimit = 64 * 1024;
inline constexpr std::size_t maxQueuedBytes = 16 * 1024 * 1024;

}
