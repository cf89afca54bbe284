/*
 * Turns message text into a PageMessage by checking size, then JSON shape, then the two header
 * fields, returning early with the remaining fields at their defaults.
 */
#include "platform/ui/PageMessage.h"

#include "platform/ui/UiHub.h"

namespace nimbrel::ui {

PageMessage PageMessage::read(std::string text)
{
    PageMessage message { std::move(text), nlohmann::json(nlohmann::json::value_t::discarded), {}, {} };
    // Larger ones are refused unread.
    if (message.text.size() > UiHub::maximumMessageSize)
        return message;
    // With exceptions turned off, malformed text gives a discarded value, which the is_object()
    // test below also turns away.
    message.document = nlohmann::json::parse(message.text, nullptr, false);
    if (!message.document.is_object())
        return message;
    if (auto const type = message.document.find("type"); type != message.document.end() && type->is_string())
        message.type = type->get<std::string>();
    if (auto const view = message.document.find("view"); view != message.document.end() && view->is_number_integer())
        message.view = view->get<std::int64_t>();
    return message;
}

bool PageMessage::isValueChange() const
{
    return view && (type == "valueChanged" || type == "datePicked");
}

}
