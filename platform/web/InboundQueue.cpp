#include "platform/web/InboundQueue.h"

#include "platform/ui/UiHub.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace nimbrel::web {

namespace {

InboundQueue::Message describe(std::string text)
{
    InboundQueue::Message message { std::move(text), {}, {} };
    // Larger ones are refused by the hub unread; no need to parse them here.
    if (message.text.size() > ui::UiHub::maximumMessageSize)
        return message;
    auto const json = nlohmann::json::parse(message.text, nullptr, false);
    if (!json.is_object())
        return message;
    if (auto const type = json.find("type"); type != json.end() && type->is_string())
        message.type = type->get<std::string>();
    if (auto const view = json.find("view"); view != json.end() && view->is_number_integer())
        message.view = view->get<std::int64_t>();
    return message;
}

// A value set by the user: only the newest one of a view matters.
bool isValueChange(InboundQueue::Message const& message)
{
    return message.view && (message.type == "valueChanged" || message.type == "datePicked");
}

}

InboundQueue::Admission InboundQueue::push(std::string text)
{
    Message message = describe(std::move(text));
    if (isValueChange(message)) {
        // The view's latest waiting message, if it is the same kind of value change, is
        // superseded: nothing of that view came between them.
        auto const latest = std::find_if(m_messages.rbegin(), m_messages.rend(),
            [&](Message const& waiting) { return waiting.view == message.view; });
        if (latest != m_messages.rend() && latest->type == message.type) {
            m_bytes -= latest->text.size();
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
