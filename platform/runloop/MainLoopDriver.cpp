// <utility> must come before any Asio header: Boost 1.74's Asio does not compile under g++ 12
// in C++20 mode otherwise.
#include <utility>

#include "platform/runloop/MainLoopDriver.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>

namespace nimbrel::platform {

// Held by shared_ptr so that handlers queued on the io_context can keep weak references; one that
// runs after the state is gone finds nothing to lock and does nothing.
struct MainLoopDriver::State : std::enable_shared_from_this<State> {
    State(boost::asio::io_context& context, RunLoop& runLoop)
        : io(context)
        , loop(runLoop)
        , timer(context)
    {
    }

    boost::asio::io_context& io;
    RunLoop& loop;
    boost::asio::steady_timer timer;
    bool alive { true };

    void turn()
    {
        if (!alive)
            return;
        loop.runTurn();
        arm();
    }

    // Replaces the pending wait with one for the loop's next runnable date. With the date at 5.0
    // and now at 4.25 the wait is 0.75 s; an overdue date gives 0. The cancelled wait completes
    // with an error, which its handler ignores.
    void arm()
    {
        auto next = loop.nextFireDate();
        timer.cancel();
        if (!next)
            return;
        double const delay = std::max(0.0, *next - loop.now());
        // Rounded up: waking a nanosecond early would find nothing due and spin once more.
        timer.expires_after(
            std::chrono::ceil<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delay)));
        timer.async_wait([weak = weak_from_this()](boost::system::error_code const& error) {
            if (error)
                return;
            if (auto self = weak.lock())
                self->turn();
        });
    }
};

MainLoopDriver::MainLoopDriver(boost::asio::io_context& io, RunLoop& loop)
    : m_state(std::make_shared<State>(io, loop))
{
    // The wakeup may come from any thread, so it only posts; the turn then runs from the
    // io_context, not inside the caller.
    loop.setWakeup([weak = std::weak_ptr<State>(m_state), &io] {
        boost::asio::post(io, [weak] {
            if (auto self = weak.lock())
                self->turn();
        });
    });
    // Timers added before the wakeup was set announced themselves to nobody, so the first wait is
    // armed here.
    m_state->arm();
}

MainLoopDriver::~MainLoopDriver()
{
    m_state->alive = false;
    m_state->loop.setWakeup(nullptr);
    m_state->timer.cancel();
}

void MainLoopDriver::turn()
{
    m_state->turn();
}

}
