/*
 * Keeps unhandled messages in arrival order beside a running byte total, which push and pop adjust
 * by the size of each text. A value change may take the place of an older one; anything else is
 * admitted only within both limits.
 */
#include "platform/web/InboundQueue.h"

#include <algorithm>

namespace nimbrel::web {

InboundQueue::Admission InboundQueue::push(std::string text)
{
    Message message = Message::read(std::move(text));
    if (message.isValueChange()) {
        // The view's latest waiting message, if it is the same kind of value change, is
        // superseded: nothing of that view came between them.
        auto const latest = std::find_if(m_messages.rbegin(), m_messages.rend(),
            [&](Message const& waiting) { return waiting.view == message.view; });
        if (latest != m_messages.rend() && latest->type == message.type) {
            m_bytes -= latest->text.size();
            // base() of a reverse iterator points one past its element, so stepping on once first
            // makes it land on the superseded message itself, as erase needs.
            m_messages.erase(std::next(latest).base());
            m_bytes += message.text.size();
            m_messages.push_back(std::move(message));
            return Admission::Replaced;
        }
    }
    if (m_messages.size() >= maximumMessages || m_bytes + message.text.size() > maximumBytes)
        return Admission::Full;
    m_bytes += message.text.size();
    m_messages.push_back(std::move(message));
    return Admission::Queued;
}

std::optional<InboundQueue::Message> InboundQueue::pop()
{
    if (m_messages.empty())
        return std::nullopt;
    Message message = std::move(m_messages.front());
    m_messages.pop_front();
    m_bytes -= message.text.size();
    return message;
}

}
