#include "platform/ui/InboundMessage.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiHub.h"
#include "platform/ui/VolumeView.h"

namespace nimbrel::ui {

using nlohmann::json;

namespace {

// The latest date a page may pick: 2100-01-01T00:00:00Z.
constexpr double latestDate = 4102444800.0;
constexpr double largestViewport = 100000.0;

enum class FieldKind { Integer, Number };

struct Schema {
    std::vector<std::pair<std::string_view, FieldKind>> fields;
};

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

bool isTrackable(View const& view)
{
    return dynamic_cast<Slider const*>(&view) || dynamic_cast<VolumeView const*>(&view)
        || dynamic_cast<DatePicker const*>(&view);
}

// Whether the user can reach the view: it and every ancestor shown, not transparent, taking
// touches, and (for a control) enabled.
std::optional<Refusal> checkInteractive(View const& view)
{
    for (View const* current = &view; current; current = current->superview()) {
        if (current->isHidden() || current->alpha() < 0.01 || !current->isUserInteractionEnabled())
            return Refusal { "notInteractive",
                "view " + std::to_string(view.id()) + " is hidden or does not take touches" };
    }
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
    Outcome outcome;
    json seq = nullptr;
    auto refuse = [&](std::string code, std::string message) {
        outcome.reply = errorReply(Refusal { std::move(code), std::move(message) }, seq);
        return outcome;
    };

    if (text.size() > UiHub::maximumMessageSize)
        return refuse("tooLarge",
            "message of " + std::to_string(text.size()) + " bytes; the limit is "
                + std::to_string(UiHub::maximumMessageSize));
    auto const document = json::parse(text, nullptr, false);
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
        m_application.setIdiom(std::min(width, height) >= 600 ? Idiom::Tablet : Idiom::Phone);
        outcome.changedSomething = true;
        return outcome;
    }

    // Every other message is about a view on screen.
    auto const& idField = document["view"];
    std::shared_ptr<View> view;
    if (idField.is_number_unsigned()) {
        auto const id = idField.get<std::uint64_t>();
        if (id > 0 && id <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            view = m_lookup(static_cast<int>(id));
    }
    if (!view)
        return refuse("unknownView", "no view " + idField.dump() + " on screen");

    if (type == "trackingEnded") {
        // Always accepted for a draggable view, even one hidden or disabled mid-drag.
        if (!isTrackable(*view))
            return refuse("notAllowed", describe(*view) + " is not dragged");
        outcome.tracking = Tracking { view->id(), false };
        outcome.changedSomething = true;
        return outcome;
    }

    if (type == "tap") {
        auto* button = dynamic_cast<Button*>(view.get());
        if (!button && !view->hasTapRecognizers())
            return refuse("notAllowed", describe(*view) + " does not take taps");
        if (auto refusal = checkInteractive(*view))
            return refuse(refusal->code, refusal->message);
        if (view->hasTapRecognizers())
            view->recogniseTap();
        if (button)
            button->sendActions(ControlEvent::TouchUpInside);
        outcome.changedSomething = true;
        return outcome;
    }

    if (type == "trackingBegan") {
        if (!isTrackable(*view))
            return refuse("notAllowed", describe(*view) + " is not dragged");
        if (auto refusal = checkInteractive(*view))
            return refuse(refusal->code, refusal->message);
        outcome.tracking = Tracking { view->id(), true };
        outcome.changedSomething = true;
        return outcome;
    }

    if (type == "datePicked") {
        auto* picker = dynamic_cast<DatePicker*>(view.get());
        if (!picker)
            return refuse("notAllowed", describe(*view) + " does not pick dates");
        if (auto refusal = checkInteractive(*view))
            return refuse(refusal->code, refusal->message);
        double const date = document["date"].get<double>();
        if (date < 0 || date > latestDate)
            return refuse("outOfRange", "date " + document["date"].dump() + " outside 0 to 4102444800");
        picker->setDate(date, ChangeSource::User);
        outcome.changedSomething = true;
        return outcome;
    }

    // valueChanged
    double const value = document["value"].get<double>();
    auto* slider = dynamic_cast<Slider*>(view.get());
    auto* segmented = dynamic_cast<SegmentedControl*>(view.get());
    auto* volume = dynamic_cast<VolumeView*>(view.get());
    if (!slider && !segmented && !volume)
        return refuse("notAllowed", describe(*view) + " has no value to change");
    if (auto refusal = checkInteractive(*view))
        return refuse(refusal->code, refusal->message);
    if (slider) {
        if (value < slider->minimumValue() || value > slider->maximumValue())
            return refuse("outOfRange", "value " + document["value"].dump() + " outside the slider's range");
        slider->setValue(value, ChangeSource::User);
    } else if (segmented) {
        auto const count = static_cast<double>(segmented->numberOfItems());
        if (value != std::floor(value) || value < 0 || value >= count)
            return refuse("outOfRange", "no item " + document["value"].dump() + " in " + describe(*view));
        segmented->setSelectedIndex(static_cast<int>(value), ChangeSource::User);
    } else {
        if (value < 0 || value > 1)
            return refuse("outOfRange", "volume " + document["value"].dump() + " outside 0 to 1");
        volume->userSetVolume(value);
    }
    outcome.changedSomething = true;
    return outcome;
}

}
