/*
 * Bytes from the socket collect in m_buffer, and each parser takes one response or one frame off
 * its front, leaving any surplus for the next call. That is how a frame arriving right behind the
 * 101 response is still there for readText(). Nothing here tells HTTP bytes from frame bytes, so
 * upgrade() has to come before the frame methods. When readMore() can get no more, the parsers
 * stop waiting and return what they have or a failure.
 */
#include "RawClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nimbrel::web::testing {

RawClient::RawClient(std::uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A recv() that runs into this limit returns -1, which readMore() reports just as it does an
    // ended stream.
    timeval timeout { 10, 0 };
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_fd);
        // With -1, write() does nothing, reads fail at once and the destructor does not close the
        // descriptor again.
        m_fd = -1;
    }
}

RawClient::~RawClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RawClient::write(std::string_view bytes)
{
    while (!bytes.empty() && m_fd >= 0) {
        // send() may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, writing to
        // a connection the server has closed would raise SIGPIPE and end the test process.
        ssize_t const sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

bool RawClient::readMore()
{
    char chunk[16384];
    ssize_t const got = m_fd >= 0 ? ::recv(m_fd, chunk, sizeof chunk, 0) : -1;
    if (got <= 0)
        return false;
    m_buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
}

std::string RawClient::Response::header(std::string_view name) const
{
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    // Lowering keeps the length, so offsets found in this copy also hold in head, from which the
    // value is cut with its case intact.
    std::string const lowerHead = lower(head);
    // The leading line break ties the match to the start of a line: "Range" must not be found
    // inside "Content-Range".
    std::string const key = "\r\n" + lower(std::string(name)) + ":";
    auto const at = lowerHead.find(key);
    if (at == std::string::npos)
        return {};
    auto const start = at + key.size();
    // The last header has no line break after it, since readResponse() cuts head there; end is
    // then npos and substr takes the rest.
    auto const end = head.find("\r\n", start);
    std::string value = head.substr(start, end - start);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

RawClient::Response RawClient::readResponse(bool head)
{
    Response response;
    std::size_t end;
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore())
            return response;
    }
    response.head = m_buffer.substr(0, end);
    m_buffer.erase(0, end + 4);
    // In "HTTP/1.1 206 Partial Content" the code starts at offset 9. A shorter head leaves status
    // at 0.
    if (response.head.size() > 12)
        response.status = static_cast<unsigned>(std::stoul(response.head.substr(9, 3)));
    std::string const length = response.header("Content-Length");
    // A HEAD response may name a length without sending a body, so waiting for one would last
    // until the timeout. After a 101, what remains in the buffer is frames.
    if (head || response.status == 101 || response.status == 304 || length.empty())
        return response;
    std::size_t const size = std::stoul(length);
    while (m_buffer.size() < size) {
        if (!readMore())
            break;
    }
    response.body = m_buffer.substr(0, size);
    m_buffer.erase(0, std::min(size, m_buffer.size()));
    return response;
}

RawClient::Response RawClient::get(
    std::uint16_t port, std::string_view target, std::string_view extraHeaders, std::string_view method)
{
    RawClient client(port);
    // The final line break makes the blank line that ends the head, so each extra header must
    // bring its own "\r\n".
    std::string request = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:"
        + std::to_string(port) + "\r\nConnection: close\r\n" + std::string(extraHeaders) + "\r\n";
    client.write(request);
    return client.readResponse(method == "HEAD");
}

RawClient::Response RawClient::upgrade(std::string_view host, std::string_view origin, std::string_view extraHeaders)
{
    std::string request = "GET /ui HTTP/1.1\r\nHost: " + std::string(host)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
          "Sec-WebSocket-Version: 13\r\n";
    // An empty origin leaves the header out altogether, which differs from sending "null".
    if (!origin.empty())
        request += "Origin: " + std::string(origin) + "\r\n";
    request += std::string(extraHeaders) + "\r\n";
    write(request);
    return readResponse();
}

void RawClient::sendText(std::string_view text)
{
    std::string frame;
    frame.push_back(static_cast<char>(0x81));
    std::uint64_t const size = text.size();
    // The length takes the shortest form, high byte first, and 0x80 marks the frame as masked, as
    // a client's must be. 5000 bytes give 126, then 0x13 0x88; 102400 bytes give 127 and eight
    // bytes.
    if (size < 126) {
        frame.push_back(static_cast<char>(0x80 | size));
    } else if (size < 65536) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(size >> 8));
        frame.push_back(static_cast<char>(size & 0xFF));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    char const mask[4] = { 0x12, 0x34, 0x56, 0x78 };
    frame.append(mask, 4);
    for (std::size_t i = 0; i < text.size(); ++i)
        frame.push_back(static_cast<char>(text[i] ^ mask[i % 4]));
    write(frame);
}

// Nothing is removed from the buffer until the whole frame is there, so the offsets below count
// from the frame's first byte.
platform::Result<std::string> RawClient::readFrame(std::uint8_t& opcode, bool* final)
{
    platform::Failure const closed { "the server closed the connection" };
    while (m_buffer.size() < 2) {
        if (!readMore())
            return closed;
    }
    opcode = static_cast<std::uint8_t>(m_buffer[0]) & 0x0F;
    if (final)
        *final = (static_cast<std::uint8_t>(m_buffer[0]) & 0x80) != 0;
    std::uint64_t size = static_cast<std::uint8_t>(m_buffer[1]) & 0x7F;
    std::size_t header = 2;
    if (size >= 126) {
        std::size_t const extra = size == 126 ? 2 : 8;
        while (m_buffer.size() < 2 + extra) {
            if (!readMore())
                return closed;
        }
        // For 126 followed by 0x13 0x88 this gives (0x13 << 8) | 0x88 = 5000, with the payload
        // starting at offset 4.
        size = 0;
        for (std::size_t i = 0; i < extra; ++i)
            size = (size << 8) | static_cast<std::uint8_t>(m_buffer[2 + i]);
        header += extra;
    }
    while (m_buffer.size() < header + size) {
        if (!readMore())
            return closed;
    }
    std::string payload = m_buffer.substr(header, size);
    m_buffer.erase(0, header + size);
    return payload;
}

platform::Result<std::string> RawClient::readText()
{
    // A long message may come in fragments: a text frame, then continuations up to the final one.
    std::optional<std::string> message;
    while (true) {
        std::uint8_t opcode = 0;
        bool final = true;
        auto payload = readFrame(opcode, &final);
        if (!payload)
            return payload;
        if (opcode == 0x8)
            return platform::Failure { "the server closed the connection" };
        // A continuation counts only once a text frame has begun the message; a stray one is
        // skipped.
        if (opcode == 0x1 || (opcode == 0x0 && message)) {
            if (!message)
                message.emplace();
            message->append(*payload);
            if (final)
                return std::move(*message);
            // message lives outside the loop because a ping may arrive between two fragments.
            continue;
        }
        if (opcode == 0x9) { // answer a ping so the server's keep-alive is satisfied
            std::string pong;
            pong.push_back(static_cast<char>(0x8A));
            // A control frame carries at most 125 bytes, so its length fits beside the mask bit.
            pong.push_back(static_cast<char>(0x80 | payload->size()));
            pong.append("\0\0\0\0", 4);
            pong += *payload;
            write(pong);
        }
    }
}

bool RawClient::closedByServer()
{
    while (true) {
        std::uint8_t opcode = 0;
        auto payload = readFrame(opcode);
        if (!payload || opcode == 0x8)
            return true;
        // A text frame shows the connection was still in use; it has been consumed and readText()
        // will not see it.
        if (opcode == 0x1)
            return false;
    }
}

}
