#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/web/RawClient.h"

namespace nimbrel::testing {

// A page on the /ui WebSocket of a running `nimbrel`, speaking the protocol as the browser does:
// the snapshot at connect, user events by view number, pings.
class PageSession {
public:
    // Connects, and tells the app the page's size (a phone's), as the page does before the app
    // shows its first screen.
    explicit PageSession(std::uint16_t port);

    // False when the connection or the handshake failed, or no snapshot came.
    bool connected() const { return m_connected; }

    // The number of the first view of `viewClass` with that accessibility label among the views
    // the page has been sent so far (the snapshot and the commits read since).
    std::optional<int> viewLabelled(std::string_view viewClass, std::string_view label) const;

    void tap(int view);
    void moveSlider(int view, double value);

    // Sends a ping and reads until its pong: true when the app answered (a refusal of an earlier
    // message read on the way is remembered in lastRefusal()).
    bool ping();
    std::string const& lastRefusal() const { return m_lastRefusal; }
    void clearRefusal() { m_lastRefusal.clear(); }

    // The app's notice as last sent (the snapshot's, or a commit's since); empty when none shows.
    std::string notice() const { return m_notice; }

private:
    void absorb(std::string const& text);

    web::testing::RawClient m_client;
    nlohmann::json m_views = nlohmann::json::object(); // id -> view, as the page keeps them
    std::string m_lastRefusal;
    std::string m_notice;
    bool m_connected { false };
    int m_nextPing { 1 };
};

// A free loopback port for a child to listen on (free when asked; nothing else here takes ports).
std::uint16_t freeLoopbackPort();

// Opens the rain volume panel on the main screen and finds its slider; empty once the slider
// takes a value, otherwise what went wrong.
std::string openRainVolume(PageSession& page, int& slider);

}
