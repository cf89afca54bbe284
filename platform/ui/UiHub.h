#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ObserverList.h"
#include "platform/ui/InboundMessage.h"

namespace nimbrel::ui {

class Application;
struct PageMessage;

// The app's side of the page protocol (platform/ui/PROTOCOL.md). The hub turns the window's view
// tree into JSON: a snapshot for a page that connects, then one commit per run-loop turn that
// changed something (sent from the run loop's end-of-turn hook to every subscriber). It also
// validates and applies the page's events; a bad message gets an error reply and changes nothing.
//
// How it works: at the end of a turn in which anything changed, the hub encodes every view of the
// window into its property set and compares it with what it last sent: views new to the tree are
// inserted, views gone are removed, and changed properties are sent whole. The snapshot is that
// last committed state, so a snapshot followed by the commits is exactly what older pages saw.
//
// Main thread only. The transport owns the sockets; the hub never sees them.
class UiHub {
public:
    static constexpr std::size_t maximumMessageSize = 4096;

    explicit UiHub(Application& application);
    ~UiHub();
    UiHub(UiHub const&) = delete;
    UiHub& operator=(UiHub const&) = delete;

    // JSON text of the presented screens as last committed, stamped with the app clock.
    std::string snapshot() const;

    // `send` is called with one commit message per changed turn; every subscriber gets the same
    // shared text. One subscription per connected page; it may outlive the hub.
    using CommitText = std::shared_ptr<std::string const>;
    [[nodiscard]] platform::Subscription subscribe(std::function<void(CommitText const&)> send);
    std::size_t subscriberCount() const;

    // What the hub learned from applying a page's message, for the transport: the reply for that
    // page alone (an error, when nothing changed, or a pong), and the drag it began or ended.
    struct Handled {
        std::string reply; // empty: none
        std::optional<InboundMessage::Tracking> tracking;
    };
    // Validates and applies one inbound page message (read once on arrival), as a run-loop turn
    // of its own.
    Handled handle(PageMessage const& message);
    // The same for a text, returning only the reply.
    std::string handleMessage(std::string_view message);

    // Commits now if anything changed (the end-of-turn hook calls this).
    void commit();

private:
    struct State;
    std::unique_ptr<State> m_state;
    platform::ObserverList<CommitText const&> m_subscribers;
};

}
