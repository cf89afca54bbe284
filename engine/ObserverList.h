#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace nimbrel {

// Observers of one kind of engine event (a clap started, ...). An observer stays registered
// while its Registration lives; it may drop its own registration, or add others, while being
// notified (those added then are called from the next notification on). Either side may be
// destroyed first. Main thread only.
template <typename... Args> class ObserverList {
    struct Entry {
        std::function<void(Args...)> callback;
        bool active { true };
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

public:
    class Registration {
    public:
        ~Registration()
        {
            m_entry->active = false;
            if (auto entries = m_entries.lock())
                std::erase(*entries, m_entry);
        }
        Registration(Registration const&) = delete;
        Registration& operator=(Registration const&) = delete;

    private:
        friend class ObserverList;
        Registration(std::weak_ptr<Entries> entries, std::shared_ptr<Entry> entry)
            : m_entries(std::move(entries))
            , m_entry(std::move(entry))
        {
        }
        std::weak_ptr<Entries> m_entries;
        std::shared_ptr<Entry> m_entry;
    };

    [[nodiscard]] std::unique_ptr<Registration> add(std::function<void(Args...)> callback)
    {
        auto entry = std::make_shared<Entry>(Entry { std::move(callback) });
        m_entries->push_back(entry);
        return std::unique_ptr<Registration>(new Registration(m_entries, std::move(entry)));
    }

    void notify(Args... args) const
    {
        auto const snapshot = *m_entries;
        for (auto const& entry : snapshot)
            if (entry->active)
                entry->callback(args...);
    }

    std::size_t size() const { return m_entries->size(); }

private:
    std::shared_ptr<Entries> m_entries { std::make_shared<Entries>() };
};

}
