#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace nimbrel::web::testing {

// A blocking loopback client that writes requests byte for byte (so a test can send "/../" that
// a real client library would normalise) and speaks just enough WebSocket to test /ui.
// Reads give up after ten seconds, so a broken server fails the test instead of hanging it.
class RawClient {
public:
    explicit RawClient(std::uint16_t port);
    ~RawClient();
    RawClient(RawClient const&) = delete;
    RawClient& operator=(RawClient const&) = delete;

    bool connected() const { return m_fd >= 0; }
    void write(std::string_view bytes);

    struct Response {
        unsigned status { 0 };
        std::string head; // status line and headers
        std::string body;
        std::string header(std::string_view name) const; // case-insensitive, "" when absent
    };
    // Reads one response; the body by Content-Length (none for HEAD, 101 and 304).
    Response readResponse(bool head = false);

    // One request with "Connection: close" and the given extra header lines.
    static Response get(std::uint16_t port, std::string_view target, std::string_view extraHeaders = {},
        std::string_view method = "GET");

    // The WebSocket handshake on /ui; the response (101 when accepted).
    Response upgrade(std::string_view host, std::string_view origin, std::string_view extraHeaders = {});
    void sendText(std::string_view text);
    // The next text frame's payload (pings are answered, other control frames skipped); a
    // failure when the server closed the connection.
    platform::Result<std::string> readText();
    // True when the server has closed the connection (reads end of stream or a close frame).
    bool closedByServer();

private:
    bool readMore();
    // One frame's payload; `final` (when given) is whether the frame ends its message.
    platform::Result<std::string> readFrame(std::uint8_t& opcode, bool* final = nullptr);

    int m_fd { -1 };
    std::string m_buffer;
};

}
