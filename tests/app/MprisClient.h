#pragma once

// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <sdbus-c++/sdbus-c++.h>
#include <string>

namespace nimbrel::testing {

// A media panel's side of the conversation with the app's media controls, on a connection of
// its own on the app's io_context: it asks asynchronously, so both sides turn on this one thread.
inline constexpr char const* mprisPlayer = "org.mpris.MediaPlayer2.Player";
inline constexpr char const* busProperties = "org.freedesktop.DBus.Properties";

// Turns the io_context until `done` holds; a test that waits longer than a few seconds has lost
// a message and fails instead of hanging.
template <typename Predicate> bool runUntil(boost::asio::io_context& io, Predicate done)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        io.run_one_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Sets a Player property and waits for the reply; false when none came.
inline bool setPlayerProperty(
    boost::asio::io_context& io, sdbus::IProxy& proxy, std::string const& name, sdbus::Variant const& value)
{
    bool replied = false;
    proxy.callMethodAsync("Set")
        .onInterface(busProperties)
        .withArguments(std::string(mprisPlayer), name, value)
        .uponReplyInvoke([&](sdbus::Error const*) { replied = true; });
    return runUntil(io, [&] { return replied; });
}

}
