#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::ui {

class Application;
class View;
struct PageMessage;

// One message from a page (PROTOCOL.md "Inbound messages"): checked for size, JSON, schema, a
// known view, an event that view's class accepts, an interactive view and a value in range, in
// that order, and applied only when every check passes. A refused message changes nothing and
// yields an error reply naming the problem.
class InboundMessage {
public:
    using ViewLookup = std::function<std::shared_ptr<View>(int id)>;

    struct Tracking {
        int view { 0 };
        bool began { false };
    };
    struct Outcome {
        std::string reply; // an error or a pong, for the sending page only; empty: none
        bool changedSomething { false };
        std::optional<Tracking> tracking;
    };

    InboundMessage(Application& application, ViewLookup lookup);
    Outcome apply(PageMessage const& message);
    Outcome apply(std::string_view text);

private:
    Application& m_application;
    ViewLookup m_lookup;
};

}
