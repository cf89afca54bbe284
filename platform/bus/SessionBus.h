#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Result.h"

namespace boost::asio {
class io_context;
}
namespace sdbus {
class IConnection;
}

namespace nimbrel::platform {

// A D-Bus connection served from the main thread's io_context: its socket is watched for
// readiness (and its timeout, when sd-bus has one, kept with a steady timer), and every pending
// message is dispatched in the io_context's handler, so method handlers run on the main thread
// next to everything else. Nothing polls: an idle bus costs no wake-ups.
//
// When the bus goes away (the daemon ends, the socket breaks) one line is logged and the
// connection is left alone; the app runs on without it.
class SessionBus {
public:
    // Connects to `address` (a D-Bus address such as "unix:path=/run/..."), or to the user's
    // session bus when it is empty. A one-line failure when there is none.
    // (sdbus-c++ 1.2 leaks a little when an explicit address cannot be reached; the session bus
    // path does not.)
    static Result<std::unique_ptr<SessionBus>> connect(boost::asio::io_context& io, std::string const& address);
    ~SessionBus();
    SessionBus(SessionBus const&) = delete;
    SessionBus& operator=(SessionBus const&) = delete;

    sdbus::IConnection& connection();

    // Asks for a well-known name; a failure when the bus refuses (taken by another connection).
    Status requestName(std::string const& name);

    // Dispatches soon: call after sending outside a bus handler (a signal, a late reply), so a
    // message that did not fit the socket at once is written when it can be.
    void wake();

    bool isConnected() const;

private:
    struct State;
    explicit SessionBus(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

}
