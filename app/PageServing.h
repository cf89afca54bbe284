#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Result.h"

namespace CLI {
class App;
}
namespace boost::asio {
class io_context;
}
namespace nimbrel::platform {
class RunLoop;
}
namespace nimbrel::ui {
class Application;
class UiHub;
}
namespace nimbrel::web {
class RenderServer;
}

namespace nimbrel {

// The display side of `nimbrel run`: where the page is served and whether a browser opens it.
struct PageOptions {
    std::uint16_t port { 8470 };
    std::string listen { "127.0.0.1" };
    bool open { false };
};

// Adds --port, --listen and --open to `run` (bad values name the option).
void addPageOptions(CLI::App& run, PageOptions& options);

// The UI application, its hub and the render server, on the main thread's io_context.
class PageServing {
public:
    // Makes the application and its hub; nothing is served yet.
    PageServing(boost::asio::io_context& io, platform::RunLoop& loop, std::filesystem::path resourceDirectory);
    ~PageServing();
    PageServing(PageServing const&) = delete;
    PageServing& operator=(PageServing const&) = delete;

    ui::Application& application() { return *m_application; }

    // Starts the server and prints the page's address on standard output (the only place the
    // access token appears); opens a browser with --open. A failure is one line naming the
    // problem.
    platform::Status start(PageOptions const& options);

    // The address printed at start (with its token when there is one); empty before start().
    std::string pageAddress() const;

    // Shows a notice on every page when the app has no audio output (`why` empty: none).
    void reportAudioOutput(std::string const& why);

private:
    boost::asio::io_context& m_io;
    platform::RunLoop& m_loop;
    std::filesystem::path m_resourceDirectory;
    std::unique_ptr<ui::Application> m_application;
    std::unique_ptr<ui::UiHub> m_hub;
    std::unique_ptr<web::RenderServer> m_server;
};

}
