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
        bool const accepted = handle(message->text, link.get());
        // The page may have been closed while its reply or a commit was being queued.
        entry = find(page);
        if (!entry)
            break;
        if (accepted)
            noteDrag(*entry, *message);
    }
    // The hub ran its turns outside the driver, which armed its timer before them; a timer an
    // event scheduled would otherwise wait for the next wake-up. Posting wakes the driver, which
    // runs an empty turn and re-arms for the loop's next fire date.
    m_loop.post([] {});
}

bool PageChannel::handle(std::string_view text, PageLink* replyTo)
{
    std::string reply = m_hub.handleMessage(text);
    bool const replied = !reply.empty();
    if (replied && replyTo)
        replyTo->send(std::make_shared<std::string const>(std::move(reply)));
    return !replied;
}

void PageChannel::noteDrag(Page& page, InboundQueue::Message const& message)
{
    if (!message.view)
        return;
    std::int64_t const id = *message.view;
    auto& drags = page.openDrags;
    if (message.type == "trackingBegan") {
        if (std::find(drags.begin(), drags.end(), id) == drags.end())
            drags.push_back(id);
    } else if (message.type == "trackingEnded") {
        drags.erase(std::remove(drags.begin(), drags.end(), id), drags.end());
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
        handle(ended.dump(), nullptr);
    }
    if (!closed->openDrags.empty())
        m_loop.post([] {});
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
