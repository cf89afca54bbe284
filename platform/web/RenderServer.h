#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/web/ListenAddress.h"

namespace boost::asio {
class io_context;
}
namespace nimbrel::platform {
class RunLoop;
}
namespace nimbrel::ui {
class UiHub;
}

namespace nimbrel::web {

struct ServerOptions {
    ListenAddress listen { *ListenAddress::parse("127.0.0.1") };
    std::uint16_t port { 8470 }; // 0: any free port (tests)
    std::filesystem::path assetRoot; // the page: index.html and its modules
    std::filesystem::path resourceRoot; // served under /resources/
};

// The render server: HTTP for the page and the resources, WebSocket /ui for the view tree.
//
// Everything runs on the main thread's io_context, the same one that drives the RunLoop, so
// socket handlers and the UI never race. Who may connect is AccessPolicy's decision; which
// files exist is StaticFiles'; what goes over /ui is PageChannel's. Beast lives only in this
// class's .cpp and in PageSocket.cpp.
class RenderServer {
public:
    RenderServer(boost::asio::io_context& io, ui::UiHub& hub, platform::RunLoop& loop, ServerOptions options);
    ~RenderServer();
    RenderServer(RenderServer const&) = delete;
    RenderServer& operator=(RenderServer const&) = delete;

    // Binds and starts accepting. On failure, a message naming the address and the reason.
    platform::Status start();
    // Closes the listener and every connection; idempotent (the destructor calls it).
    void stop();

    std::uint16_t port() const;
    bool tokenRequired() const;
    // The address to open: "http://127.0.0.1:8470/", with "?token=..." when the token is needed.
    // Printed by `nimbrel run`; the token appears nowhere else.
    std::string pageAddress() const;
    // Also the machine's other addresses when listening on every interface (for a phone).
    std::vector<std::string> otherPageAddresses() const;
    std::size_t pageCount() const;
    // Bytes queued for all pages together (bounded by the outbound budget).
    std::size_t outboundBytes() const;
    // HTTP connections held (pages that upgraded to /ui are counted by pageCount()).
    std::size_t connectionCount() const;
    // How many times the listener took or failed to take a connection: with the process out of
    // descriptors it rests between tries instead of failing as fast as it can. Any thread.
    std::uint64_t acceptAttempts() const;

    struct State; // shared with the connections, which may outlive a stop()

private:
    std::shared_ptr<State> m_state;
};

// Where the page's files are: `page/` beside the resources in the build tree (the build copies
// platform/web/page there) or share/nimbrel/page in an installed tree, found from the
// executable's own directory.
std::filesystem::path findPageAssets(std::filesystem::path const& executableDirectory);

}
