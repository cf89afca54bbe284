#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/ui/PageMessage.h"

namespace nimbrel::web {

// One page's inbound messages that have arrived and are not yet handled. A page may send
// faster than the app handles (a script, or a slider dragged on a slow machine): a value change
// of a view replaces that view's value change still waiting, so the newest value wins and a
// flood of them holds one message per view. Past its limits the queue takes nothing more and
// the page is closed (it reconnects from a snapshot): the app's memory stays bounded whatever
// the inbound rate. Main thread only.
class InboundQueue {
public:
    // Each message is read once, on arrival; the hub applies what was read.
    using Message = ui::PageMessage;

    enum class Admission { Queued, Replaced, Full };
    Admission push(std::string text);
    std::optional<Message> pop();

    bool empty() const { return m_messages.empty(); }
    std::size_t size() const { return m_messages.size(); }
    std::size_t bytes() const { return m_bytes; }

    static constexpr std::size_t maximumMessages = 1024;
    static constexpr std::size_t maximumBytes = 1024 * 1024;

private:
    std::deque<Message> m_messages;
    std::size_t m_bytes { 0 };
};

}
