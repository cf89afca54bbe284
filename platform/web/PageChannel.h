#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UiHub.h"
#include "platform/web/PageLink.h"

namespace nimbrel::platform {
class RunLoop;
}

namespace nimbrel::web {

// The /ui conversation, independent of sockets (platform/ui/PROTOCOL.md, "For the transport").
// Main thread only; called from socket completion handlers, never from inside a run-loop turn.
//
// A page that opens gets the hub's snapshot and its own subscription, so every commit from then
// on reaches it (the hub counts subscriptions as connected pages). An inbound message goes to
// the hub, which applies it as a run-loop turn of its own; its reply (an error or a pong) goes
// back to the sender only.
//
// One rule the hub cannot keep by itself: a page that goes away in the middle of a drag has
// that drag ended for it, even while other pages stay open; otherwise the run loop would stay
// in Tracking mode and the app's timers would wait for ever.
class PageChannel {
public:
    PageChannel(ui::UiHub& hub, platform::RunLoop& loop);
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
        ui::UiHub::Subscription subscription;
        std::vector<std::int64_t> openDrags; // views this page began tracking and has not ended
    };
    Page* find(PageLink const& page);
    void noteDrag(Page& page, std::string_view text);
    // True when the hub accepted the message (no reply).
    bool handle(std::string_view text, PageLink* replyTo);

    ui::UiHub& m_hub;
    platform::RunLoop& m_loop;
    std::vector<std::unique_ptr<Page>> m_pages;
    bool m_shutDown { false };
};

}
