// <utility> must come before any Asio header: Boost 1.74's Asio does not compile under g++ 12
// in C++20 mode otherwise.
#include <utility>

#include "app/RunCommand.h"

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>

#include "app/StormOptions.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoopDriver.h"
#include "platform/runloop/RunLoop.h"
#include "platform/store/DataFolderLock.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel {

namespace {

std::string checkDataDir(std::string const& text)
{
    if (text.empty())
        return "the folder must not be empty";
    std::error_code error;
    auto const status = std::filesystem::status(text, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        return "'" + text + "' is not a folder";
    return {}; // a missing folder is made at the first write
}

}

void registerRunOptions(CLI::App& run, RunOptions& options)
{
    run.add_option("--data-dir", options.dataDir, "Folder for the settings (default: $XDG_CONFIG_HOME/nimbrel)")
        ->check(CLI::Validator(checkDataDir, "DIR"));
    addPageOptions(run, options.page);
    addAppLaunchOptions(run, options.storm);
    addMediaControlOptions(run, options.media);
}

int runRunCommand(RunOptions const& options, AppRuntime::RootScreenFactory rootScreen)
{
    // The main thread: one io_context turning the run loop on the steady clock. Everything the
    // app does happens in its handlers.
    boost::asio::io_context io;
    platform::SteadyClock clock;

    // 0. The data folder, for this process alone: a second app on it would save over this one's
    //    settings. Without a lock file (a read-only folder) the app runs on; its saves fail anyway.
    auto const dataFolder = platform::defaultSettingsFile(
        options.dataDir.empty() ? std::filesystem::path {} : std::filesystem::absolute(options.dataDir))
                                .parent_path();
    auto folderLock = platform::DataFolderLock::acquire(dataFolder);
    switch (folderLock.outcome) {
    case platform::DataFolderLock::Outcome::Held:
        break;
    case platform::DataFolderLock::Outcome::HeldElsewhere:
        platform::log("Nimbrel is already running with " + dataFolder.string()
            + (folderLock.address.empty() ? std::string()
                                          : "; its page: " + platform::escapedForLog(folderLock.address))
            + " (stop it first, or start this one with another --data-dir)");
        return 1;
    case platform::DataFolderLock::Outcome::Unavailable:
        platform::log(
            "Cannot lock the data folder (" + folderLock.problem + "); another Nimbrel on it would not be noticed");
        break;
    }

    // 1. The app: settings, sound, the delegate's launch and the first screen.
    auto launched = AppRuntime::launch(
        io, clock, { .dataDir = options.dataDir, .memoryStore = false, .storm = options.storm }, std::move(rootScreen));
    if (!launched) {
        platform::log("nimbrel: " + launched.error());
        return 1;
    }
    auto const runtime = std::move(*launched);
    platform::MainLoopDriver driver(io, runtime->loop());

    // 2. The page: the server on its address, the address printed, the browser opened.
    if (auto const served = runtime->servePage(options.page); !served) {
        platform::log("nimbrel: " + served.error());
        return 1;
    }
    if (folderLock.lock)
        folderLock.lock->recordAddress(runtime->pageAddress());

    // 3. The desktop's media controls, when there is a session bus.
    auto const media = startMediaControls(options.media,
        { .io = io,
            .loop = runtime->loop(),
            .delegate = runtime->delegate(),
            .store = runtime->store(),
            .resources = runtime->resources(),
            .quit = [&io] {
                platform::log("Quit from the media controls; stopping");
                io.stop();
            } });

    // 4. Run until asked to stop.
    //    SIGHUP (the terminal it ran in was closed) stops it as SIGTERM does, with the final save;
    //    SIGQUIT keeps its default (a core dump for debugging).
    boost::asio::signal_set signals(io, SIGINT, SIGTERM, SIGHUP);
    signals.async_wait([&io](boost::system::error_code const& failure, int signal) {
        if (failure)
            return;
        platform::log(signal == SIGINT ? "Interrupted; stopping"
                : signal == SIGHUP     ? "The terminal was closed (SIGHUP); stopping"
                                       : "Terminated; stopping");
        io.stop();
    });
    platform::log("Nimbrel " NIMBREL_VERSION " is running; settings in " + runtime->store().file().string()
        + "; stop with Ctrl+C");
    io.run();

    // 5. Pending settings reach the disk before the process ends: the store's last write, which
    //    says in one line what is lost when it fails.
    return runtime->store().close() ? 0 : 1;
}

}
