#include "platform/web/PageSocket.h"

#include "platform/web/PageChannel.h"
#include "platform/web/PageLink.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>

namespace nimbrel::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

class PageSocket final : public PageLink, public std::enable_shared_from_this<PageSocket> {
public:
    PageSocket(beast::tcp_stream stream, std::shared_ptr<PageChannel> channel)
        : m_socket(std::move(stream))
        , m_channel(std::move(channel))
    {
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
            self->m_channel->pageOpened(self);
            self->read();
        });
    }

    void send(std::shared_ptr<std::string const> message) override
    {
        if (!m_open)
            return;
        m_queuedBytes += message->size();
        if (m_queuedBytes > maxQueuedBytes) {
            // Called from inside the hub's commit: close after it, not in the middle of it.
            m_open = false;
            m_queue.clear();
            boost::asio::post(m_socket.get_executor(), [self = shared_from_this()] {
                self->m_open = true;
                self->close();
            });
            return;
        }
        m_queue.push_back(std::move(message));
        if (!m_writing)
            writeNext();
    }

    void close() override
    {
        if (!m_open)
            return;
        m_open = false;
        m_queue.clear();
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
                self->m_queuedBytes -= std::min(self->m_queuedBytes, message->size());
                self->writeNext();
            });
    }

    websocket::stream<beast::tcp_stream> m_socket;
    std::shared_ptr<PageChannel> m_channel;
    beast::flat_buffer m_buffer;
    std::deque<std::shared_ptr<std::string const>> m_queue;
    std::size_t m_queuedBytes { 0 };
    bool m_writing { false };
    bool m_open { false };
};

}

void startPageSocket(
    beast::tcp_stream stream, http::request<http::empty_body> request, std::shared_ptr<PageChannel> channel)
{
    std::make_shared<PageSocket>(std::move(stream), std::move(channel))->accept(std::move(request));
}

}
