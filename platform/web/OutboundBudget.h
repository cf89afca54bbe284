#pragma once

#include <cstddef>
#include <vector>

namespace nimbrel::web {

// The bytes queued for all pages together. Each page's queue has its own cap, but forty pages
// that stop reading could each hold up to that cap; past the total, the page furthest behind is
// let go (it reconnects and starts again from a snapshot), until the total is back within the
// limit. A commit shared by several queues counts once per queue, so the total is never less
// than the memory really held. Main thread only.
class OutboundBudget {
public:
    // One page's side: how much it has queued, and how to let it go. letGo() must give back
    // everything it holds (release()) before it returns; the connection itself may close later.
    class Member {
    public:
        virtual std::size_t queuedBytes() const = 0;
        virtual void letGo() = 0;

    protected:
        ~Member() = default;
    };

    explicit OutboundBudget(std::size_t limit)
        : m_limit(limit)
    {
    }

    void join(Member& member);
    void leave(Member& member);

    // A member queued or sent `bytes`. After a queueing, pages are let go while over the limit;
    // the member that queued may be one of them.
    void queued(std::size_t bytes);
    void release(std::size_t bytes);

    std::size_t total() const { return m_total; }
    std::size_t limit() const { return m_limit; }

private:
    std::size_t m_limit;
    std::size_t m_total { 0 };
    std::vector<Member*> m_members;
};

// 32 MiB: far beyond what a page that keeps up ever has queued (a commit is ~100 bytes, a
// snapshot tens of KB), small beside the app's memory.
inline constexpr std::size_t totalOutboundLimit = 32 * 1024 * 1024;

}
