#include "platform/ui/UiHub.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ChangeGeneration.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/InboundMessage.h"
#include "platform/ui/PageMessage.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VolumeView.h"
#include "platform/ui/Window.h"

namespace nimbrel::ui {

using nlohmann::json;

struct UiHub::State {
    explicit State(Application& owner)
        : application(owner)
    {
    }

    Application& application;
    platform::Subscription hook;
    std::uint64_t committedGeneration { 0 };

    // What the pages have, by view id: the view as last sent, its change stamp then, and the
    // commit that last saw it in the tree (views not seen by a commit are removed).
    struct Sent {
        json view;
        std::uint64_t stamp { 0 };
        std::weak_ptr<View> handle;
        std::uint64_t epoch { 0 };
    };
    std::unordered_map<int, Sent> sent;
    std::vector<int> order; // tree order, parents first
    std::uint64_t epoch { 0 };
    json app;
    // Views the pages report being dragged; the loop is in Tracking mode while there are any.
    std::set<int> tracked;
};

namespace {

json encodeApp(Application const& application)
{
    json idiom = nullptr;
    if (auto value = application.idiom())
        idiom = *value == Idiom::Tablet ? "tablet" : "phone";
    json notice = application.notice().empty() ? json(nullptr) : json(application.notice());
    return json { { "idiom", idiom }, { "notice", notice } };
}

json encodeAction(PageAction const& action)
{
    if (action.kind == PageAction::Kind::OpenUrl)
        return json { { "type", "openURL" }, { "url", action.url } };
    json image = action.image.empty() ? json(nullptr) : json(action.image);
    return json { { "type", "share" }, { "text", action.text }, { "url", action.url }, { "image", image } };
}

// Visits the tree under `view` in pre-order (parents before children).
template <typename Visit> void visitTree(std::shared_ptr<View> const& view, Visit const& visit)
{
    visit(view);
    for (auto const& subview : view->subviews())
        visitTree(subview, visit);
}

json encodeView(View const& view)
{
    json properties = json::object();
    view.encodeProperties(properties);
    return json { { "id", view.id() }, { "class", view.className() }, { "props", std::move(properties) } };
}

}

UiHub::UiHub(Application& application)
    : m_state(std::make_unique<State>(application))
{
    // The hub starts from the tree as it is: the first snapshot shows it, later commits the changes.
    visitTree(application.window(), [&](std::shared_ptr<View> const& view) {
        m_state->order.push_back(view->id());
        m_state->sent[view->id()] = State::Sent { encodeView(*view), view->changeStamp(), view, 0 };
    });
    m_state->app = encodeApp(application);
    m_state->committedGeneration = changeGeneration();
    m_state->hook = application.runLoop().addEndOfTurnHook([this] { commit(); });
    m_subscribers.setSizeObserver([this] {
        auto const count = m_subscribers.size();
        m_state->application.setConnectedPages(count);
        if (count == 0 && !m_state->tracked.empty()) {
            // The page that was dragging is gone and cannot say so any more.
            m_state->tracked.clear();
            m_state->application.runLoop().setMode(platform::RunLoopMode::Default);
        }
    });
}

UiHub::~UiHub()
{
    m_subscribers.setSizeObserver(nullptr);
    m_state->application.setConnectedPages(0);
}

std::string UiHub::snapshot() const
{
    json views = json::array();
    for (int id : m_state->order)
        views.push_back(m_state->sent.at(id).view);
    json message {
        { "type", "snapshot" },
        { "protocol", 1 },
        { "time", m_state->application.now() },
        { "screen", json { { "width", Application::screenWidth }, { "height", Application::screenHeight } } },
        { "root", m_state->application.window()->id() },
        { "views", std::move(views) },
        { "app", m_state->app },
    };
    return message.dump();
}

platform::Subscription UiHub::subscribe(std::function<void(CommitText const&)> send)
{
    return m_subscribers.add(std::move(send));
}

std::size_t UiHub::subscriberCount() const
{
    return m_subscribers.size();
}

void UiHub::commit()
{
    auto& state = *m_state;
    if (changeGeneration() == state.committedGeneration)
        return;
    state.committedGeneration = changeGeneration();

    auto actions = state.application.takePageActions();
    auto const epoch = ++state.epoch;
    json inserted = json::array();
    json changed = json::array();
    state.order.clear();
    visitTree(state.application.window(), [&](std::shared_ptr<View> const& view) {
        int const id = view->id();
        state.order.push_back(id);
        auto [entry, fresh] = state.sent.try_emplace(id);
        auto& sent = entry->second;
        sent.epoch = epoch;
        if (!fresh && sent.stamp == view->changeStamp() && !view->showsApplicationState())
            return; // untouched since it was last sent
        auto current = encodeView(*view);
        if (fresh) {
            inserted.push_back(current);
        } else {
            json differences = json::object();
            auto const& before = sent.view["props"];
            for (auto const& [key, value] : current["props"].items()) {
                if (!before.contains(key) || before[key] != value)
                    differences[key] = value;
            }
            if (!differences.empty())
                changed.push_back(json { { "id", id }, { "props", std::move(differences) } });
        }
        sent = State::Sent { std::move(current), view->changeStamp(), view, epoch };
    });
    std::vector<int> gone;
    for (auto it = state.sent.begin(); it != state.sent.end();) {
        if (it->second.epoch != epoch) {
            gone.push_back(it->first);
            it = state.sent.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(gone.begin(), gone.end());
    json removed = gone;
    auto app = encodeApp(state.application);
    bool const appChanged = app != state.app;
    state.app = app;

    // A dragged view that left the screen cannot report the end of its drag.
    std::erase_if(state.tracked, [&](int id) { return !state.sent.count(id); });
    if (state.tracked.empty() && state.application.runLoop().mode() == platform::RunLoopMode::Tracking)
        state.application.runLoop().setMode(platform::RunLoopMode::Default);

    if (inserted.empty() && changed.empty() && removed.empty() && !appChanged && actions.empty())
        return;
    json message {
        { "type", "commit" },
        { "time", state.application.now() },
        { "inserted", std::move(inserted) },
        { "changed", std::move(changed) },
        { "removed", std::move(removed) },
    };
    if (appChanged)
        message["app"] = app;
    if (!actions.empty()) {
        json encodedActions = json::array();
        for (auto const& action : actions)
            encodedActions.push_back(encodeAction(action));
        message["actions"] = std::move(encodedActions);
    }
    // One immutable text for every page, however many there are and however far behind.
    auto const text = std::make_shared<std::string const>(message.dump());
    // A send may unsubscribe (a socket that closed); the list allows it.
    m_subscribers.notify(text);
}

std::string UiHub::handleMessage(std::string_view text)
{
    return handle(PageMessage::read(std::string(text))).reply;
}

UiHub::Handled UiHub::handle(PageMessage const& message)
{
    auto& state = *m_state;
    auto lookup = [&](int id) -> std::shared_ptr<View> {
        auto it = state.sent.find(id);
        if (it == state.sent.end())
            return nullptr;
        auto view = it->second.handle.lock();
        // Only views still under the window count: one taken off since the last commit is gone.
        if (!view || &view->root() != state.application.window().get())
            return nullptr;
        return view;
    };
    auto outcome = InboundMessage(state.application, lookup).apply(message);
    if (!outcome.reply.empty())
        return { std::move(outcome.reply), std::nullopt };

    if (outcome.tracking) {
        if (outcome.tracking->began)
            state.tracked.insert(outcome.tracking->view);
        else
            state.tracked.erase(outcome.tracking->view);
        state.application.runLoop().setMode(
            state.tracked.empty() ? platform::RunLoopMode::Default : platform::RunLoopMode::Tracking);
    }
    if (outcome.changedSomething) {
        // An event is a run-loop turn of its own: due timers run and the changes are committed.
        state.application.runLoop().runTurn();
    }
    return { {}, outcome.tracking };
}

}
