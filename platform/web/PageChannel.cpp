#include "platform/web/PageChannel.h"

#include "platform/runloop/RunLoop.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace nimbrel::web {

PageChannel::PageChannel(ui::UiHub& hub, platform::RunLoop& loop, Defer defer)
    : m_hub(hub)
    , m_loop(loop)
    , m_defer(std::move(defer))
{
}

PageChannel::~PageChannel() = default;

PageChannel::Page* PageChannel::find(PageLink const& page)
{
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](auto const& entry) { return entry->identity == &page; });
    return it == m_pages.end() ? nullptr : it->get();
}

void PageChannel::pageOpened(std::shared_ptr<PageLink> const& page)
{
    if (m_shutDown) {
        page->close();
        return;
    }
    // Snapshot and subscription together, between turns: nothing is missed or sent twice.
    page->send(std::make_shared<std::string const>(m_hub.snapshot()));
    auto entry = std::make_unique<Page>();
    entry->link = page;
    entry->identity = page.get();
    entry->subscription = m_hub.subscribe([weak = std::weak_ptr<PageLink>(page)](ui::UiHub::CommitText const& commit) {
        if (auto link = weak.lock())
            link->send(commit);
    });
    m_pages.push_back(std::move(entry));
}

void PageChannel::pageMessage(PageLink& page, std::string_view text)
{
    Page* entry = find(page);
    if (m_shutDown || !entry)
        return;
    if (entry->inbound.push(std::string(text)) == InboundQueue::Admission::Full) {
        // Sending faster than the app can handle, and not value changes that replace each other.
        page.close();
        return;
    }
    if (entry->handOverDeferred)
        return;
    entry->handOverDeferred = true;
    m_defer([weak = weak_from_this(), identity = &page] {
        if (auto channel = weak.lock())
            channel->handOver(*identity);
    });
}

void PageChannel::handOver(PageLink const& page)
{
    Page* entry = find(page);
    if (m_shutDown || !entry)
        return;
    entry->handOverDeferred = false;
    while (auto message = entry->inbound.pop()) {
        auto link = entry->link.lock();
        if (!link)
            break;
        auto const tracking = handle(*message, link.get());
        // The page may have been closed while its reply or a commit was being queued.
        entry = find(page);
        if (!entry)
            break;
        if (tracking)
            noteDrag(*entry, *tracking);
    }
    // The hub ran its turns outside the driver, which armed its timer before them; a timer an
    // event scheduled would otherwise wait for the next wake-up. Woken, the driver runs an empty
    // turn and re-arms for the loop's next fire date.
    m_loop.wake();
}

std::optional<ui::InboundMessage::Tracking> PageChannel::handle(ui::PageMessage const& message, PageLink* replyTo)
{
    auto handled = m_hub.handle(message);
    if (!handled.reply.empty() && replyTo)
        replyTo->send(std::make_shared<std::string const>(std::move(handled.reply)));
    return handled.tracking;
}

void PageChannel::noteDrag(Page& page, ui::InboundMessage::Tracking const& tracking)
{
    auto& drags = page.openDrags;
    if (tracking.began) {
        if (std::find(drags.begin(), drags.end(), tracking.view) == drags.end())
            drags.push_back(tracking.view);
    } else {
        drags.erase(std::remove(drags.begin(), drags.end(), tracking.view), drags.end());
    }
}

void PageChannel::pageClosed(PageLink const& page)
{
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](auto const& entry) { return entry->identity == &page; });
    if (it == m_pages.end())
        return;
    std::unique_ptr<Page> closed = std::move(*it);
    m_pages.erase(it);
    closed->subscription = {};
    if (m_shutDown)
        return;
    for (std::int64_t const view : closed->openDrags) {
        nlohmann::json const ended { { "type", "trackingEnded" }, { "view", view } };
        handle(ui::PageMessage::read(ended.dump()), nullptr);
    }
    if (!closed->openDrags.empty())
        m_loop.wake();
}

void PageChannel::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    auto pages = std::move(m_pages);
    m_pages.clear();
    for (auto& page : pages) {
        page->subscription = {};
        if (auto link = page->link.lock())
            link->close();
    }
}

}
