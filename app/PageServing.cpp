/*
 * Puts the app's screens on a web page: the parsed options become a running server, an address on
 * standard output and, if asked, a browser window. The constructor builds the application and then
 * the hub on it; start() adds the server on top, so m_server is null before that and after a
 * failed start. Teardown runs the other way round. Notices are kept by topic and joined into one
 * text for the application.
 */
#include "app/PageServing.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandLineChecks.h"
#include "platform/log/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiHub.h"
#include "platform/web/ListenAddress.h"
#include "platform/web/DescriptorLimit.h"
#include "platform/web/RenderServer.h"

extern char** environ;

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

std::string checkListen(std::string const& text)
{
    if (web::ListenAddress::parse(text))
        return {};
    return "'" + text + "' is not an IP address (for example 127.0.0.1, 0.0.0.0, ::1 or ::)";
}

// Opens the address in the desktop's browser without waiting for it: a shell starts xdg-open in
// the background and exits at once (so no child is left to reap). The address is an argument,
// never part of the command text.
void openInBrowser(std::string const& address)
{
    // The shell takes the word after the command text as $0, so nimbrel-open fills that place and
    // the address arrives as $1; the quotes there keep it one argument.
    char const* argv[]
        = { "/bin/sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "nimbrel-open", address.c_str(), nullptr };
    pid_t child = 0;
    if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        platform::log("Could not start xdg-open to open the page; open the address above yourself");
        return;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

}

void addPageOptions(CLI::App& run, PageOptions& options)
{
    run.add_option("--port", options.port, "Port of the page (default 8470; 0: any free port)")
        ->check(CLI::Range(0, 65535));
    run.add_option("--listen", options.listen,
           "Address to serve the page on (default 127.0.0.1; any other needs the token in the printed address)")
        ->check(CLI::Validator(checkListen, "ADDR"));
    run.add_flag("--open", options.open, "Open the page in the default browser");
}

// The application is given the member m_resourceDirectory, as the parameter has been moved from by
// then; this needs the path declared before m_application.
PageServing::PageServing(boost::asio::io_context& io, platform::RunLoop& loop, fs::path resourceDirectory)
    : m_io(io)
    , m_loop(loop)
    , m_resourceDirectory(std::move(resourceDirectory))
    , m_application(std::make_unique<ui::Application>(loop, m_resourceDirectory))
    , m_hub(std::make_unique<ui::UiHub>(*m_application))
{
}

PageServing::~PageServing()
{
    // Connections first (they refer to the hub), then the screens.
    m_server.reset();
    m_hub.reset();
    m_application.reset();
}

platform::Status PageServing::start(PageOptions const& options)
{
    web::ServerOptions serverOptions;
    // Dereferenced without a test: the --listen check has already refused text that does not
    // parse, so a caller filling PageOptions by hand must give an address that does.
    serverOptions.listen = *web::ListenAddress::parse(options.listen);
    serverOptions.port = options.port;
    serverOptions.assetRoot = web::findPageAssets(executableDirectory());
    serverOptions.resourceRoot = m_resourceDirectory;
    if (serverOptions.assetRoot.empty())
        return platform::Failure {
            "the page's files (web/index.html) are not beside the program; rebuild or reinstall Nimbrel"
        };
    // Before the first connection: every page and request holds a descriptor.
    web::raiseDescriptorLimit();
    m_server = std::make_unique<web::RenderServer>(m_io, *m_hub, m_loop, serverOptions);
    if (auto const started = m_server->start(); !started) {
        // With m_server null again, pageAddress() gives an empty string instead of asking a server
        // that did not start.
        m_server.reset();
        return platform::Failure { started.error() + (options.port != 0 ? " (another port: --port)" : "") };
    }

    // Taken from the started server, since with --port 0 the options do not hold the port in use.
    platform::printLine("Nimbrel's page: " + m_server->pageAddress());
    for (auto const& other : m_server->otherPageAddresses())
        platform::printLine("  also: " + other);
    if (options.open)
        openInBrowser(m_server->pageAddress());
    return platform::Done {};
}

std::string PageServing::pageAddress() const
{
    return m_server ? m_server->pageAddress() : std::string();
}

void PageServing::reportAudioOutput(std::string const& why)
{
    setNotice(Notice::AudioOutput, why.empty() ? std::string() : "No audio output: " + why);
}

void PageServing::setNotice(Notice topic, std::string text)
{
    if (text.empty())
        m_notices.erase(topic);
    else
        m_notices[topic] = std::move(text);
    std::string shown;
    // The separator goes in only once something is there, so one notice stands bare and two read
    // as A · B.
    for (auto const& [_, notice] : m_notices)
        shown += (shown.empty() ? "" : " · ") + notice;
    m_application->setNotice(shown);
}

}
