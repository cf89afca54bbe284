// <utility> must come before any Asio header: Boost 1.74's Asio does not compile under g++ 12
// in C++20 mode otherwise.
#include <utility>

#include "platform/bus/SessionBus.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>

#include "platform/log/Log.h"

namespace nimbrel::platform {

namespace {

// Messages dispatched in one go before the io_context gets a turn for its other work (a burst
// from a misbehaving client must not starve the page or the run loop).
constexpr int dispatchBatch = 64;

std::string describe(sdbus::Error const& error)
{
    return error.getMessage().empty() ? std::string(error.what()) : error.getMessage();
}

}

// The part that pending handlers refer to. They hold weak pointers, so a wait or posted call that
// completes after the SessionBus is gone finds nothing to lock and does nothing. The cycle is arm,
// wait, dispatch, then arm again.
struct SessionBus::State : std::enable_shared_from_this<State> {
    State(boost::asio::io_context& context, std::unique_ptr<sdbus::IConnection> bus)
        : io(context)
        , connection(std::move(bus))
        , socket(context)
        , timer(context)
    {
    }
    // Runs before the socket member is destroyed, whose own destructor would close a descriptor
    // that belongs to the connection.
    ~State() { stopWatching(); }

    boost::asio::io_context& io;
    std::unique_ptr<sdbus::IConnection> connection;
    // sd-bus owns the descriptor: it is released, never closed, when watching ends.
    boost::asio::posix::stream_descriptor socket;
    boost::asio::steady_timer timer;
    // Each flag allows one outstanding wait per direction, however often arm() runs.
    bool readPending { false };
    bool writePending { false };
    bool wakePosted { false };
    bool connected { true };

    void stopWatching()
    {
        // Waits cancelled here complete with an error, which their handlers take as a reason not
        // to dispatch.
        timer.cancel();
        if (socket.is_open())
            socket.release();
    }

    void lose(std::string const& why)
    {
        if (!connected)
            return;
        // Cleared before anything else, so a handler already queued returns early from dispatch()
        // and the loss is logged once.
        connected = false;
        stopWatching();
        log("D-Bus: the session bus connection ended (" + why + "); media controls are off");
    }

    void dispatch()
    {
        if (!connected)
            return;
        try {
            // Runs until nothing is pending or the batch is full. With 150 messages waiting, three
            // turns handle 64, 64 and 22, and the last one arms the waits. A full batch posts
            // another turn instead of arming, because messages already read from the socket would
            // not make it readable again.
            for (int handled = 0; connection->processPendingRequest();)
                if (++handled == dispatchBatch) {
                    wake();
                    return;
                }
            arm();
        } catch (sdbus::Error const& error) {
            lose(describe(error));
        }
    }

    void wake()
    {
        if (wakePosted || !connected)
            return;
        wakePosted = true;
        // Posted rather than called directly, so wake() is usable from inside a bus handler
        // without re-entering dispatch(). Several calls before the turn runs share one post.
        boost::asio::post(io, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                // Cleared before dispatching: a full batch calls wake() again, which would
                // otherwise be ignored and leave messages waiting.
                self->wakePosted = false;
                self->dispatch();
            }
        });
    }

    void watch(boost::asio::posix::descriptor_base::wait_type type, bool& pending)
    {
        if (pending)
            return;
        pending = true;
        socket.async_wait(type, [weak = weak_from_this(), &pending](boost::system::error_code const& error) {
            auto self = weak.lock();
            if (!self)
                return;
            // The reference points into State, so it is touched only after the lock succeeds. It
            // is cleared on error too, or this direction could never be watched again.
            pending = false;
            if (!error)
                self->dispatch();
        });
    }

    // Waits for what sd-bus wants next: input always, output while messages are queued, and
    // its own deadline (a method call's timeout) when it has one.
    void arm()
    {
        // Asked afresh after each dispatch, as handling messages can change both the wanted events
        // and the deadline.
        auto const poll = connection->getEventLoopPollData();
        if (!socket.is_open())
            socket.assign(poll.fd);
        if (poll.events & POLLIN)
            watch(boost::asio::posix::descriptor_base::wait_read, readPending);
        if (poll.events & POLLOUT)
            watch(boost::asio::posix::descriptor_base::wait_write, writePending);
        if (auto const timeout = poll.getRelativeTimeout()) {
            // Setting a new expiry cancels the previous wait, whose handler then returns on its
            // error, so one deadline is in force at a time.
            timer.expires_after(*timeout);
            timer.async_wait([weak = weak_from_this()](boost::system::error_code const& error) {
                if (error)
                    return;
                if (auto self = weak.lock())
                    self->dispatch();
            });
        } else {
            timer.cancel();
        }
    }
};

Result<std::unique_ptr<SessionBus>> SessionBus::connect(boost::asio::io_context& io, std::string const& address)
{
    std::unique_ptr<sdbus::IConnection> connection;
    try {
        connection = address.empty() ? sdbus::createSessionBusConnection()
                                     : sdbus::createSessionBusConnectionWithAddress(address);
    } catch (sdbus::Error const& failure) {
        return Failure { describe(failure) };
    }
    // The shared pointer must exist before arm() is called: weak_from_this() yields an empty
    // pointer until then, and no handler would ever dispatch.
    auto state = std::make_shared<State>(io, std::move(connection));
    try {
        state->arm();
    } catch (sdbus::Error const& failure) {
        return Failure { describe(failure) };
    }
    return std::unique_ptr<SessionBus>(new SessionBus(std::move(state)));
}

SessionBus::SessionBus(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

SessionBus::~SessionBus()
{
    // Closing on purpose bypasses lose(), so no line about a lost connection is logged.
    m_state->connected = false;
    m_state->stopWatching();
}

sdbus::IConnection& SessionBus::connection()
{
    // The connection object is kept after a loss, so this reference stays valid as long as the
    // SessionBus does.
    return *m_state->connection;
}

Status SessionBus::requestName(std::string const& name)
{
    try {
        m_state->connection->requestName(name);
        return Done {};
    } catch (sdbus::Error const& failure) {
        return Failure { describe(failure) };
    }
}

void SessionBus::wake()
{
    m_state->wake();
}

bool SessionBus::isConnected() const
{
    return m_state->connected;
}

}
