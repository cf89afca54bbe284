#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace nimbrel::platform {

namespace detail {

// One registered observer; ObserverList keeps its callback in a subclass.
struct ObserverSlot {
    virtual ~ObserverSlot() = default;
    bool active { true };
};

// The slots of one ObserverList, shared with its subscriptions (weakly) and with a
// notification under way (strongly), so that either side may go first. A slot dropped during
// a notification is only marked inactive; the slots are compacted when the outermost
// notification ends, so no callback is destroyed while it runs and no index moves under a walk.
struct ObserverSlots {
    std::vector<std::unique_ptr<ObserverSlot>> slots;
    std::size_t active { 0 };
    int notifying { 0 };
    bool compactionDue { false };
    std::function<void()> sizeChanged;

    void add(std::unique_ptr<ObserverSlot> slot)
    {
        slots.push_back(std::move(slot));
        ++active;
        tellSize();
    }
    void remove(ObserverSlot* slot)
    {
        slot->active = false;
        --active;
        if (notifying > 0)
            compactionDue = true;
        else
            std::erase_if(slots, [slot](auto const& held) { return held.get() == slot; });
        tellSize();
    }
    void compact()
    {
        if (notifying == 0 && compactionDue) {
            compactionDue = false;
            std::erase_if(slots, [](auto const& held) { return !held->active; });
        }
    }
    void tellSize() const
    {
        if (sizeChanged) {
            auto const told = sizeChanged; // it may replace itself
            told();
        }
    }
};

}

// The one registration handle of Nimbrel: an observer, hook or subscriber stays registered
// while its Subscription lives. Move-only; destroying it, assigning over it or reset() ends the
// registration, also from inside a notification (the observer is not called again, not even
// later in that notification). It may outlive the list that handed it out. A default-made one
// holds nothing. Main thread only, as are the lists.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept
        : m_slots(std::exchange(other.m_slots, {}))
        , m_slot(std::exchange(other.m_slot, nullptr))
    {
    }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_slots = std::exchange(other.m_slots, {});
            m_slot = std::exchange(other.m_slot, nullptr);
        }
        return *this;
    }
    Subscription(Subscription const&) = delete;
    Subscription& operator=(Subscription const&) = delete;
    ~Subscription() { reset(); }

    void reset()
    {
        if (auto slots = m_slots.lock())
            slots->remove(m_slot);
        m_slots.reset();
        m_slot = nullptr;
    }

    // True while registered with a list that still exists.
    bool active() const { return !m_slots.expired(); }
    explicit operator bool() const { return active(); }

private:
    template <typename... Args> friend class ObserverList;
    Subscription(std::weak_ptr<detail::ObserverSlots> slots, detail::ObserverSlot* slot)
        : m_slots(std::move(slots))
        , m_slot(slot)
    {
    }

    std::weak_ptr<detail::ObserverSlots> m_slots;
    detail::ObserverSlot* m_slot { nullptr };
};

}
