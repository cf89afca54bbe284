#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/ui/View.h"

namespace nimbrel::ui {

// What a controller offers a layout: outlets (named slots for views of a given class) and
// actions (named operations, optionally for senders of a given class). The loader binds the
// layout's names to these and refuses unknown, missing and mistyped ones, naming them.
//
//     bindings.outlet("playButton", m_playButton);               // std::shared_ptr<Button>
//     bindings.action("playButtonAction", [this](View& sender) { playButtonAction(sender); });
//     bindings.action<Button>("menuButtonActions", [this](Button& sender) { ... });
//     bindings.action("hideMenu", [this] { hideMenu(); });
class LayoutBindings {
public:
    struct Outlet {
        std::string_view typeName;
        std::function<bool(std::shared_ptr<View> const&)> accepts;
        std::function<void(std::shared_ptr<View> const&)> assign;
        bool required { true };
    };
    struct ActionSlot {
        std::string_view senderTypeName;
        std::function<bool(View const&)> accepts;
        View::Action run;
    };

    // A required outlet: the layout must name a view of class T (or a subclass) with it.
    template <typename T> void outlet(std::string name, std::shared_ptr<T>& slot)
    {
        addOutlet<T>(std::move(name), slot, true);
    }
    // An outlet the layout may leave out.
    template <typename T> void optionalOutlet(std::string name, std::shared_ptr<T>& slot)
    {
        addOutlet<T>(std::move(name), slot, false);
    }

    template <typename T = View> void action(std::string name, std::type_identity_t<std::function<void(T&)>> handler)
    {
        m_actions[std::move(name)] = ActionSlot {
            T::typeName,
            [](View const& sender) {
                // Every sender is a View (and a cast to it would compare a reference with null).
                if constexpr (std::is_same_v<T, View>)
                    return true;
                else
                    return dynamic_cast<T const*>(&sender) != nullptr;
            },
            [handler = std::move(handler)](View& sender) { handler(static_cast<T&>(sender)); },
        };
    }
    void action(std::string name, std::function<void()> handler)
    {
        m_actions[std::move(name)] = ActionSlot {
            View::typeName,
            [](View const&) { return true; },
            [handler = std::move(handler)](View&) { handler(); },
        };
    }

    std::map<std::string, Outlet, std::less<>> const& outlets() const { return m_outlets; }
    Outlet const* findOutlet(std::string_view name) const;
    ActionSlot const* findAction(std::string_view name) const;

    // Set by the controller: which segue destinations exist, and how to perform a segue that a
    // control of the layout starts.
    std::function<bool(std::string_view)> isKnownController;
    std::function<void(std::string const& identifier, View& sender)> performSegue;

private:
    template <typename T> void addOutlet(std::string name, std::shared_ptr<T>& slot, bool required)
    {
        m_outlets[std::move(name)] = Outlet {
            T::typeName,
            [](std::shared_ptr<View> const& view) { return std::dynamic_pointer_cast<T>(view) != nullptr; },
            [&slot](std::shared_ptr<View> const& view) { slot = std::dynamic_pointer_cast<T>(view); },
            required,
        };
    }

    std::map<std::string, Outlet, std::less<>> m_outlets;
    std::map<std::string, ActionSlot, std::less<>> m_actions;
};

}
