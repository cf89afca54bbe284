#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "platform/Subscription.h"

namespace nimbrel::platform {

// Observers of one kind of event (a clap started, a key written, the end of a run-loop turn, a
// page's commit): each stays registered while the Subscription that add() returned lives, and
// they are called in the order added.
//
// Safe against changes during a notification: an observer may end its own or another's
// subscription (one ended is not called after that), add observers (called from the next
// notification on), notify again, or destroy the list. Main thread only.
template <typename... Args> class ObserverList {
public:
    using Callback = std::function<void(Args...)>;

    ObserverList() = default;
    ~ObserverList() { m_slots->sizeChanged = nullptr; }
    ObserverList(ObserverList const&) = delete;
    ObserverList& operator=(ObserverList const&) = delete;

    [[nodiscard]] Subscription add(Callback callback)
    {
        auto slot = std::make_unique<Slot>(std::move(callback));
        auto* const held = slot.get();
        m_slots->add(std::move(slot));
        return Subscription(m_slots, held);
    }

    void notify(Args... args) const
    {
        // Held strongly: an observer may destroy the list's owner.
        auto const slots = m_slots;
        ++slots->notifying;
        struct Walk {
            detail::ObserverSlots& slots;
            ~Walk()
            {
                --slots.notifying;
                slots.compact();
            }
        } const walk { *slots };
        // Those added while notifying sit past `count` and wait for the next notification.
        auto const count = slots->slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            auto* const slot = static_cast<Slot*>(slots->slots[i].get());
            if (slot->active)
                slot->callback(args...);
        }
    }

    // Registered observers (those ended during a notification no longer count).
    std::size_t size() const { return m_slots->active; }
    bool empty() const { return size() == 0; }

    // Called after each add and each end of a subscription (a page hub keeps its count of
    // connected pages this way). Not called once the list is gone.
    void setSizeObserver(std::function<void()> observer) { m_slots->sizeChanged = std::move(observer); }

private:
    struct Slot final : detail::ObserverSlot {
        explicit Slot(Callback c)
            : callback(std::move(c))
        {
        }
        Callback callback;
    };

    std::shared_ptr<detail::ObserverSlots> m_slots { std::make_shared<detail::ObserverSlots>() };
};

}
