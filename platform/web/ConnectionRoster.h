#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::web {

// The HTTP connections the server holds (not yet upgraded to a page), oldest first, with what
// decides which to let go when descriptors run short: whether a connection is idle (waiting for
// a request, or for the rest of one) and whether it ever made a request the access policy let
// through. Connections held open by someone who never showed the token or the right host are
// the cheapest to lose; a browser that loaded the page reconnects if its idle keep-alive
// connection goes. Main thread only.
class ConnectionRoster {
public:
    using Id = std::uint64_t;

    explicit ConnectionRoster(std::size_t idlePerPeer)
        : m_idlePerPeer(idlePerPeer)
    {
    }

    // A connection from `peer` (its address as text) was accepted; it starts idle.
    Id add(std::string peer);
    // Idempotent: a connection leaves once, however many ways it ends.
    void remove(Id id);
    void setIdle(Id id, bool idle);
    void setTrusted(Id id);

    // The idle connections beyond the cap for `peer`'s address, oldest first: one address
    // holding hundreds of idle connections is someone exhausting descriptors, not a browser
    // (which keeps a handful per server).
    std::vector<Id> beyondPeerCap(std::string const& peer) const;
    // Up to `count` idle connections to let go, oldest first: those never trusted before any
    // that was.
    std::vector<Id> toShed(std::size_t count) const;

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string peer;
        bool idle { true };
        bool trusted { false };
    };
    std::size_t m_idlePerPeer;
    std::map<Id, Entry> m_entries; // ids grow: oldest first
    Id m_next { 1 };
};

// The page server's cap: a browser keeps about six connections to a server; far more idle ones
// from one address are someone holding descriptors.
inline constexpr std::size_t idleConnectionsPerPeer = 32;

}
