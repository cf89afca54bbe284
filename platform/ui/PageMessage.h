#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace nimbrel::ui {

// One message from a page, read once when it arrives: the transport queues it and learns from
// it what it needs (whether a newer one replaces it), and the hub applies it later without
// reading the text again. Reading never fails; whatever is wrong with the text is refused, with
// its reason, when the hub applies it (InboundMessage).
struct PageMessage {
    std::string text;
    // The parsed text; discarded when it is not JSON or too large to be read at all.
    nlohmann::json document;
    std::string type; // "" unless the text is an object with a string "type"
    std::optional<std::int64_t> view; // its integer "view", if any

    static PageMessage read(std::string text);

    // A value set by the user (a slider moved, a date picked): only the newest one of a view
    // matters, so a newer one of the same view and type replaces it while it waits.
    bool isValueChange() const;
};

}
