#pragma once

#include <memory>

#include "platform/runloop/RunLoop.h"

namespace boost::asio {
class io_context;
}

namespace nimbrel::platform {

// Drives a RunLoop on a steady clock from a Boost.Asio io_context on the main thread: a steady
// timer is armed for the loop's next fire date, and posted work wakes the context. Socket
// handlers of the web layer run on the same io_context and post into the loop.
class MainLoopDriver {
public:
    MainLoopDriver(boost::asio::io_context& io, RunLoop& loop);
    ~MainLoopDriver();
    MainLoopDriver(MainLoopDriver const&) = delete;
    MainLoopDriver& operator=(MainLoopDriver const&) = delete;

    // Runs one turn now and re-arms; call after handling an event outside the loop.
    void turn();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}
