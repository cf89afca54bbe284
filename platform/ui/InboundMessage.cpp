/*
 * Turns one page message into a change to the application or a view, plus an Outcome for the
 * caller. The message is checked against a table of types and fields, then ping and viewport are
 * answered on the spot. The remaining types are user events, which a second table maps to a kind
 * the target view is asked about and then given. The first failed check ends the work with an
 * error reply.
 */
#include "platform/ui/InboundMessage.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/PageMessage.h"
#include "platform/ui/UiHub.h"
#include "platform/ui/UserEvent.h"

namespace nimbrel::ui {

using nlohmann::json;

namespace {

constexpr double largestViewport = 100000.0;

// Integer takes only JSON integers; Number takes integers and fractions alike.
enum class FieldKind { Integer, Number };

struct Schema {
    std::vector<std::pair<std::string_view, FieldKind>> fields;
};

// Each type's fields, all of them required and no others allowed apart from type and seq. A new
// type that is handled as a user event also needs a row in userEvents(), because apply looks it up
// there with at(), which throws on a missing key.
std::map<std::string_view, Schema> const& schemas()
{
    static std::map<std::string_view, Schema> const table {
        { "tap", { { { "view", FieldKind::Integer } } } },
        { "valueChanged", { { { "view", FieldKind::Integer }, { "value", FieldKind::Number } } } },
        { "datePicked", { { { "view", FieldKind::Integer }, { "date", FieldKind::Number } } } },
        { "trackingBegan", { { { "view", FieldKind::Integer } } } },
        { "trackingEnded", { { { "view", FieldKind::Integer } } } },
        { "viewport", { { { "width", FieldKind::Number }, { "height", FieldKind::Number } } } },
        { "ping", { { { "id", FieldKind::Integer } } } },
    };
    return table;
}

// The messages that are a user's event on a view: the kind the view is asked about, the field
// holding its number (if any) and the refusal when the view's class does not take it.
struct UserEventMessage {
    UserEventKind kind;
    std::string_view valueField;
    std::string_view refusal;
};

std::map<std::string_view, UserEventMessage, std::less<>> const& userEvents()
{
    static std::map<std::string_view, UserEventMessage, std::less<>> const table {
        { "tap", { UserEventKind::Tap, "", "does not take taps" } },
        { "valueChanged", { UserEventKind::ValueChanged, "value", "has no value to change" } },
        { "datePicked", { UserEventKind::DatePicked, "date", "does not pick dates" } },
        { "trackingBegan", { UserEventKind::TrackingBegan, "", "is not dragged" } },
        { "trackingEnded", { UserEventKind::TrackingEnded, "", "is not dragged" } },
    };
    return table;
}

struct Refusal {
    std::string code;
    std::string message;
};

std::string errorReply(Refusal const& refusal, json const& seq)
{
    return json {
        { "type", "error" }, { "code", refusal.code }, { "message", refusal.message }, { "seq", seq }
    }.dump();
}

// Whether the user can reach the view: it and every ancestor shown, not transparent, taking
// touches, and (for a control) enabled.
std::optional<Refusal> checkInteractive(View const& view)
{
    // Starts at the view itself and climbs to the root, so one hidden ancestor is enough to
    // refuse. An alpha of 0.005 counts as transparent, while 0.01 does not.
    for (View const* current = &view; current; current = current->superview()) {
        if (current->isHidden() || current->alpha() < 0.01 || !current->isUserInteractionEnabled())
            return Refusal { "notInteractive",
                "view " + std::to_string(view.id()) + " is hidden or does not take touches" };
    }
    // Only the target's own enabled state counts; a disabled control further up does not block it.
    if (auto const* control = dynamic_cast<Control const*>(&view); control && !control->isEnabled())
        return Refusal { "notInteractive", "view " + std::to_string(view.id()) + " is disabled" };
    return std::nullopt;
}

std::string describe(View const& view)
{
    return std::string(view.className()) + " " + std::to_string(view.id());
}

}

InboundMessage::InboundMessage(Application& application, ViewLookup lookup)
    : m_application(application)
    , m_lookup(std::move(lookup))
{
}

InboundMessage::Outcome InboundMessage::apply(std::string_view text)
{
    return apply(PageMessage::read(std::string(text)));
}

InboundMessage::Outcome InboundMessage::apply(PageMessage const& read)
{
    std::string_view const text = read.text;
    json const& document = read.document;
    Outcome outcome;
    json seq = nullptr;
    // Captures seq by reference, so a refusal before seq has been read replies with null and a
    // later one returns the page's number. The rest of the outcome is still at its defaults when
    // this is called, so a refusal reports no change and no tracking.
    auto refuse = [&](std::string code, std::string message) {
        outcome.reply = errorReply(Refusal { std::move(code), std::move(message) }, seq);
        return outcome;
    };

    // Tested before the parse result, so an oversized message is reported as tooLarge even if it
    // is also bad JSON.
    if (text.size() > UiHub::maximumMessageSize)
        return refuse("tooLarge",
            "message of " + std::to_string(text.size()) + " bytes; the limit is "
                + std::to_string(UiHub::maximumMessageSize));
    if (document.is_discarded())
        return refuse("badJson", "not JSON text");
    if (!document.is_object())
        return refuse("badMessage", "a message is a JSON object");
    if (document.contains("seq")) {
        if (!document["seq"].is_number_integer())
            return refuse("badMessage", "seq must be an integer");
        seq = document["seq"];
    }
    if (!document.contains("type") || !document["type"].is_string())
        return refuse("badMessage", "no type");
    auto const type = document["type"].get<std::string>();
    auto const schema = schemas().find(type);
    if (schema == schemas().end())
        return refuse("badMessage", "unknown message type '" + type + "'");

    // Unknown fields are refused, not skipped: a tap with view 3 and an extra field x fails with
    // "unexpected field 'x' in tap".
    for (auto const& [key, value] : document.items()) {
        if (key == "type" || key == "seq")
            continue;
        bool known = false;
        for (auto const& field : schema->second.fields)
            known = known || field.first == key;
        if (!known)
            return refuse("badMessage", "unexpected field '" + key + "' in " + type);
    }
    for (auto const& [name, kind] : schema->second.fields) {
        auto const key = std::string(name);
        if (!document.contains(key))
            return refuse("badMessage", type + " needs '" + key + "'");
        auto const& value = document[key];
        bool const fits = kind == FieldKind::Integer ? value.is_number_integer() : value.is_number();
        if (!fits)
            return refuse(
                "badMessage", "'" + key + "' must be " + (kind == FieldKind::Integer ? "an integer" : "a number"));
        // The range checks further on compare with < and >, which are both false for NaN, so such
        // a value has to stop here.
        if (kind == FieldKind::Number && !std::isfinite(value.get<double>()))
            return refuse("badMessage", "'" + key + "' must be finite");
    }

    if (type == "ping") {
        outcome.reply = json { { "type", "pong" }, { "id", document["id"] }, { "time", m_application.now() } }.dump();
        return outcome;
    }
    if (type == "viewport") {
        double const width = document["width"].get<double>();
        double const height = document["height"].get<double>();
        if (width < 1 || height < 1 || width > largestViewport || height > largestViewport)
            return refuse("outOfRange", "viewport sides must lie between 1 and 100000");
        // The shorter side decides, so turning the device does not change the idiom: 1024 x 768
        // and 768 x 1024 are both Tablet, 844 x 390 is Phone.
        m_application.setIdiom(std::min(width, height) >= 600 ? Idiom::Tablet : Idiom::Phone);
        outcome.changedSomething = true;
        return outcome;
    }

    // Every other message is a user's event on a view on screen.
    auto const& idField = document["view"];
    std::shared_ptr<View> view;
    // A negative id is parsed as a signed number and so finds no view. The upper bound must be
    // tested before the cast to int: with a 32-bit int, 4294967297 would otherwise wrap to 1 and
    // reach another view.
    if (idField.is_number_unsigned()) {
        auto const id = idField.get<std::uint64_t>();
        if (id > 0 && id <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            view = m_lookup(static_cast<int>(id));
    }
    if (!view)
        return refuse("unknownView", "no view " + idField.dump() + " on screen");

    // Cannot throw: every type in schemas() other than ping and viewport has a row here.
    auto const& event = userEvents().at(type);
    // Asks whether the class takes this kind of event at all, before looking at whether the user
    // can reach this view now.
    if (!view->takesUserEvent(event.kind))
        return refuse("notAllowed", describe(*view) + " " + std::string(event.refusal));
    // The end of a drag is always accepted, even when the view was hidden or disabled mid-drag.
    if (event.kind != UserEventKind::TrackingEnded) {
        if (auto refusal = checkInteractive(*view))
            return refuse(refusal->code, refusal->message);
    }
    UserEvent userEvent;
    userEvent.kind = event.kind;
    std::string valueText;
    if (!event.valueField.empty()) {
        auto const& value = document[std::string(event.valueField)];
        userEvent.value = value.get<double>();
        // The number's JSON text travels with the double so that a refusal can quote it;
        // DatePicker does so for a date out of range.
        valueText = value.dump();
        userEvent.valueText = valueText;
    }
    // The view checks the value's range itself. On failure the return comes before tracking and
    // changedSomething are set.
    if (auto applied = view->applyUserEvent(userEvent); !applied)
        return refuse("outOfRange", applied.error());
    // Both ends of a drag are reported, told apart by began, so the caller can tell which view is
    // being dragged.
    if (isTrackingEvent(event.kind))
        outcome.tracking = Tracking { view->id(), event.kind == UserEventKind::TrackingBegan };
    outcome.changedSomething = true;
    return outcome;
}

}
