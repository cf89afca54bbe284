#pragma once

#include <memory>
#include <string>

namespace nimbrel::web {

// One connected page as the PageChannel sees it (a WebSocket in the app, a recorder in tests).
// Main thread only.
class PageLink {
public:
    virtual ~PageLink() = default;
    // Queues one text message. Messages are shared: a commit goes to every page as one string.
    virtual void send(std::shared_ptr<std::string const> message) = 0;
    // Closes the connection; the page reconnects and starts again from a snapshot.
    virtual void close() = 0;
};

}
