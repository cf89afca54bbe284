/*
 * Plays a browser page against a running app over its WebSocket and keeps a local copy of the
 * views and the notice. Messages are read only in the constructor and in ping, and each goes
 * through absorb, so the copy stands still between those calls. Taps and slider moves are sent
 * without waiting for an answer; a refusal shows only after a following ping. The helpers for the
 * rain volume rest on this pairing of send and ping, repeating an event until no refusal comes
 * back.
 */
#include "app/PageSession.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

namespace nimbrel::testing {

PageSession::PageSession(std::uint16_t port)
    : m_client(port)
{
    // Each failed step returns with m_connected still false; it becomes true only after the
    // snapshot is absorbed and the size sent.
    if (!m_client.connected())
        return;
    std::string const host = "127.0.0.1:" + std::to_string(port);
    if (m_client.upgrade(host, "http://" + host).status != 101)
        return;
    auto snapshot = m_client.readText();
    if (!snapshot || snapshot->find("\"snapshot\"") == std::string::npos)
        return;
    absorb(*snapshot);
    m_client.sendText(nlohmann::json { { "type", "viewport" }, { "width", 375 }, { "height", 667 } }.dump());
    m_connected = true;
}

void PageSession::absorb(std::string const& text)
{
    // With exceptions off, malformed text gives a discarded value, which is no object and is
    // ignored.
    auto const message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object())
        return;
    auto const type = message.value("type", "");
    if (type == "error")
        m_lastRefusal = message.value("message", "");
    // A message without the key leaves the notice as it was; a null clears it.
    if (message.contains("app") && message["app"].is_object() && message["app"].contains("notice")) {
        auto const& notice = message["app"]["notice"];
        m_notice = notice.is_string() ? notice.get<std::string>() : std::string();
    }
    // Insertions come before changes and removals, so a change can reach a view inserted by the
    // same message.
    for (auto const* list : { "views", "inserted" })
        if (message.contains(list))
            for (auto const& view : message[list])
                m_views[std::to_string(view["id"].get<int>())] = view;
    if (message.contains("changed"))
        for (auto const& change : message["changed"]) {
            auto& view = m_views[std::to_string(change["id"].get<int>())];
            if (view.is_object())
                view["props"].update(change["props"]);
        }
    if (message.contains("removed"))
        for (auto const& id : message["removed"])
            if (id.is_number_integer())
                m_views.erase(std::to_string(id.get<int>()));
}

std::optional<int> PageSession::viewLabelled(std::string_view viewClass, std::string_view label) const
{
    // The keys are strings in sorted order, so with several matches view "10" is found before view
    // "9".
    for (auto const& [id, view] : m_views.items()) {
        auto const& props = view["props"];
        if (view["class"] == viewClass && props.contains("accessibilityLabel") && props["accessibilityLabel"] == label)
            return view["id"].get<int>();
    }
    return std::nullopt;
}

void PageSession::tap(int view)
{
    m_client.sendText(nlohmann::json { { "type", "tap" }, { "view", view } }.dump());
}

void PageSession::moveSlider(int view, double value)
{
    m_client.sendText(nlohmann::json { { "type", "valueChanged" }, { "view", view }, { "value", value } }.dump());
}

bool PageSession::ping()
{
    // A fresh number for each ping keeps a late pong from answering a newer one.
    int const id = m_nextPing++;
    m_client.sendText(nlohmann::json { { "type", "ping" }, { "id", id } }.dump());
    while (auto text = m_client.readText()) {
        absorb(*text);
        // The text search spares a second parse of most messages; the parsed check then rules out
        // a "pong" that is merely some view's text.
        if (text->find("\"pong\"") != std::string::npos) {
            auto const message = nlohmann::json::parse(*text, nullptr, false);
            if (message.is_object() && message.value("type", "") == "pong" && message.value("id", 0) == id)
                return true;
        }
    }
    return false;
}

std::uint16_t freeLoopbackPort()
{
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the kernel choose a free one at bind; getsockname then tells
    // which.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

namespace {

// Sends `send` until the app takes it: views shown by an animation refuse events until they are
// visible. Empty once taken, otherwise the last refusal.
template <typename Send>
std::string untilTaken(PageSession& page, std::chrono::steady_clock::time_point deadline, Send send)
{
    while (std::chrono::steady_clock::now() < deadline) {
        page.clearRefusal();
        send();
        // Waiting for the pong brings in any refusal sent before it, and paces the retries without
        // a sleep.
        if (!page.ping())
            return "no answer to a ping";
        if (page.lastRefusal().empty())
            return {};
    }
    // The refusal can be empty here only if the deadline had passed before the first send.
    return page.lastRefusal().empty() ? "no time left" : page.lastRefusal();
}

}

std::string openRainVolume(PageSession& page, int& slider)
{
    // The main screen arrives in a commit after the page said its size.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto menu = page.viewLabelled("Button", "Menu");
    auto button = page.viewLabelled("Button", "Volume");
    auto found = page.viewLabelled("Slider", "Rain volume");
    // Each ping reads the commits that came before its pong, which is how the missing views
    // arrive.
    while ((!menu || !button || !found) && std::chrono::steady_clock::now() < deadline) {
        if (!page.ping())
            return "no answer to a ping";
        menu = page.viewLabelled("Button", "Menu");
        button = page.viewLabelled("Button", "Volume");
        found = page.viewLabelled("Slider", "Rain volume");
    }
    if (!menu || !button || !found)
        return "no menu, volume button or rain volume slider on the page";
    // Set before the first tap, so the caller has the number even if a later step fails.
    slider = *found;
    // The menu opens with the volume item; the item opens the panel with the slider.
    if (auto const refused = untilTaken(page, deadline, [&] { page.tap(*menu); }); !refused.empty())
        return "the menu button was refused: " + refused;
    if (auto const refused = untilTaken(page, deadline, [&] { page.tap(*button); }); !refused.empty())
        return "the volume item was refused: " + refused;
    // The accepted value stays in force: the caller starts with the slider at 50.
    if (auto const refused = untilTaken(page, deadline, [&] { page.moveSlider(slider, 50); }); !refused.empty())
        return "the slider was refused: " + refused;
    return {};
}

}
