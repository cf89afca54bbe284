#include "platform/web/PageSocket.h"

#include "platform/web/OutboundBudget.h"
#include "platform/web/PageChannel.h"
#include "platform/web/PageLink.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <malloc.h>

namespace nimbrel::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// A queue this large given back is worth handing back to the system at once.
constexpr std::size_t trimAfterBytes = 1024 * 1024;

class PageSocket final : public PageLink,
                         public OutboundBudget::Member,
                         public std::enable_shared_from_this<PageSocket> {
public:
    PageSocket(beast::tcp_stream stream, std::shared_ptr<PageChannel> channel, std::shared_ptr<OutboundBudget> budget)
        : m_socket(std::move(stream))
        , m_channel(std::move(channel))
        , m_budget(std::move(budget))
    {
    }

    ~PageSocket() override
    {
        m_budget->leave(*this);
        m_budget->release(m_queuedBytes);
    }

    void accept(http::request<http::empty_body> request)
    {
        // Pings every so often, so a page that vanished without closing is noticed.
        websocket::stream_base::timeout timeout {};
        timeout.handshake_timeout = std::chrono::seconds(10);
        timeout.idle_timeout = std::chrono::seconds(30);
        timeout.keep_alive_pings = true;
        m_socket.set_option(timeout);
        m_socket.read_message_max(hardMessageLimit);
        m_socket.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "nimbrel"); }));
        beast::get_lowest_layer(m_socket).expires_never();
        m_socket.text(true);
        m_socket.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            if (error)
                return;
            self->m_open = true;
            self->m_budget->join(*self);
            self->m_channel->pageOpened(self);
            self->read();
        });
    }

    void send(std::shared_ptr<std::string const> message) override
    {
        if (!m_open)
            return;
        std::size_t const size = message->size();
        if (m_queuedBytes + size > maxQueuedBytes) {
            letGo();
            return;
        }
        m_queue.push_back(std::move(message));
        m_queuedBytes += size;
        m_budget->queued(size); // may let this very page go
        if (m_open && !m_writing)
            writeNext();
    }

    std::size_t queuedBytes() const override { return m_queuedBytes; }

    // The page cannot keep up: its queue goes at once, the connection right after. Called from
    // inside the hub's commit, so the close (which tells the channel) waits for the commit's end.
    void letGo() override
    {
        if (!m_open)
            return;
        m_open = false;
        dropQueue();
        boost::asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->close(); });
    }

    void close() override
    {
        if (m_closed)
            return;
        m_closed = true;
        m_open = false;
        dropQueue();
        m_channel->pageClosed(*this);
        // Closing the TCP stream ends every pending operation; a polite close handshake could
        // wait behind a full send buffer of a page that stopped reading.
        beast::error_code ignored;
        beast::get_lowest_layer(m_socket).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_socket).close();
    }

private:
    void read()
    {
        m_socket.async_read(m_buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                self->close();
                return;
            }
            std::string text = beast::buffers_to_string(self->m_buffer.data());
            self->m_buffer.consume(self->m_buffer.size());
            if (!self->m_open)
                return;
            // A binary frame goes to the hub like any other: it answers that it is not JSON.
            self->m_channel->pageMessage(*self, text);
            self->read();
        });
    }

    void writeNext()
    {
        if (m_queue.empty() || !m_open) {
            m_writing = false;
            return;
        }
        m_writing = true;
        auto message = m_queue.front();
        m_socket.async_write(
            boost::asio::buffer(*message), [self = shared_from_this(), message](beast::error_code error, std::size_t) {
                if (error) {
                    self->close();
                    return;
                }
                if (!self->m_queue.empty())
                    self->m_queue.pop_front();
                // Nothing to give back when the queue was dropped while this write was under way.
                std::size_t const sent = std::min(self->m_queuedBytes, message->size());
                self->m_queuedBytes -= sent;
                self->m_budget->release(sent);
                self->writeNext();
            });
    }

    void dropQueue()
    {
        std::size_t const dropped = m_queuedBytes;
        m_budget->leave(*this);
        m_budget->release(dropped);
        m_queuedBytes = 0;
        m_queue.clear();
        // Commits shared with pages that keep up stay alive; the rest is free now. Large amounts
        // go back to the system rather than staying in the allocator's pools.
        if (dropped >= trimAfterBytes)
            ::malloc_trim(0);
    }

    websocket::stream<beast::tcp_stream> m_socket;
    std::shared_ptr<PageChannel> m_channel;
    std::shared_ptr<OutboundBudget> m_budget;
    beast::flat_buffer m_buffer;
    std::deque<std::shared_ptr<std::string const>> m_queue;
    std::size_t m_queuedBytes { 0 };
    bool m_writing { false };
    bool m_open { false }; // taking messages
    bool m_closed { false };
};

}

void startPageSocket(beast::tcp_stream stream, http::request<http::empty_body> request,
    std::shared_ptr<PageChannel> channel, std::shared_ptr<OutboundBudget> budget)
{
    std::make_shared<PageSocket>(std::move(stream), std::move(channel), std::move(budget))->accept(std::move(request));
}

}
