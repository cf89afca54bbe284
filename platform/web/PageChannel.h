#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/PageMessage.h"
#include "platform/ui/UiHub.h"
#include "platform/web/InboundQueue.h"
#include "platform/web/PageLink.h"

namespace nimbrel::platform {
class RunLoop;
}

namespace nimbrel::web {

// The /ui conversation, independent of sockets (platform/ui/PROTOCOL.md, "For the transport").
// Main thread only; called from socket completion handlers, never from inside a run-loop turn.
//
// A page that opens gets the hub's snapshot and its own subscription, so every commit from then
// on reaches it (the hub counts subscriptions as connected pages). An inbound message waits in
// the page's InboundQueue (where a newer value of the same view replaces it) until the
// channel's deferred work hands what is waiting to the hub, which applies each as a run-loop
// turn of its own; its reply (an error or a pong) goes back to the sender only. A page whose
// queue is full is closed.
//
// One rule the hub cannot keep by itself: a page that goes away in the middle of a drag has
// that drag ended for it, even while other pages stay open; otherwise the run loop would stay
// in Tracking mode and the app's timers would wait for ever.
class PageChannel : public std::enable_shared_from_this<PageChannel> {
public:
    // Runs work later on the main thread, outside any run-loop turn (the server posts it to the
    // io_context, after the socket events already pending).
    using Defer = std::function<void(std::function<void()>)>;

    // Made with std::make_shared: deferred work holds the channel weakly.
    PageChannel(ui::UiHub& hub, platform::RunLoop& loop, Defer defer);
    ~PageChannel();
    PageChannel(PageChannel const&) = delete;
    PageChannel& operator=(PageChannel const&) = delete;

    void pageOpened(std::shared_ptr<PageLink> const& page);
    void pageMessage(PageLink& page, std::string_view text);
    void pageClosed(PageLink const& page);
    // Drops every subscription and closes every page; later events are ignored. For the
    // server's stop(), so nothing refers to the hub afterwards.
    void shutdown();

    std::size_t pageCount() const { return m_pages.size(); }

private:
    struct Page {
        std::weak_ptr<PageLink> link;
        PageLink const* identity { nullptr };
        platform::Subscription subscription;
        std::vector<int> openDrags; // views this page began tracking and has not ended
        InboundQueue inbound;
        bool handOverDeferred { false };
    };
    Page* find(PageLink const& page);
    // Hands the page's waiting messages to the hub, in order.
    void handOver(PageLink const& page);
    void noteDrag(Page& page, ui::InboundMessage::Tracking const& tracking);
    // Hands one message to the hub and its reply to the sender; returns the drag the message
    // began or ended, as the hub learned it.
    std::optional<ui::InboundMessage::Tracking> handle(ui::PageMessage const& message, PageLink* replyTo);

    ui::UiHub& m_hub;
    platform::RunLoop& m_loop;
    Defer m_defer;
    std::vector<std::unique_ptr<Page>> m_pages;
    bool m_shutDown { false };
};

}
