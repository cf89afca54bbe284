#pragma once

#include <string_view>

namespace nimbrel::ui {

// What a user did to a view on a page (PROTOCOL.md "Inbound messages"). The message has passed
// every check that is not the view's own (schema, a known view, a class that takes it, a view the
// user can reach) before the view sees it.
enum class UserEventKind { Tap, TrackingBegan, TrackingEnded, ValueChanged, DatePicked };

struct UserEvent {
    UserEventKind kind { UserEventKind::Tap };
    // The number a valueChanged or datePicked message carries (0 for the others), and its JSON
    // text as sent, for refusals that quote it.
    double value { 0 };
    std::string_view valueText;
};

constexpr bool isTrackingEvent(UserEventKind kind)
{
    return kind == UserEventKind::TrackingBegan || kind == UserEventKind::TrackingEnded;
}

}
