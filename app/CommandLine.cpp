#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "app/PlayCommand.h"
#include "app/RenderCommand.h"
#include "app/RunCommand.h"
#include "platform/log/Log.h"

namespace nimbrel {

namespace {

// `nimbrel [options]` is `nimbrel run [options]`: "run" goes in front unless the first argument
// names a command or asks the top level for its help or version.
std::vector<char const*> withDefaultCommand(CLI::App& app, int argc, char** argv)
{
    std::vector<char const*> arguments(argv, argv + argc);
    if (argc > 1) {
        std::string_view const first = argv[1];
        if (first == "-h" || first == "--help" || first == "--version")
            return arguments;
        for (auto* command : app.get_subcommands([](CLI::App*) { return true; })) {
            if (command->check_name(argv[1]))
                return arguments;
        }
    }
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), "run");
    return arguments;
}

void addVerboseFlag(CLI::App& command, bool& verbose)
{
    command.add_flag("--verbose", verbose, "Also log a line per event (each slider value, each player started)");
}

// Signals that must not end the process by their default action. A write to a pipe whose reader
// has gone (`nimbrel | head -3`) fails with EPIPE, which the log handles, instead of killing the
// app with its unsaved settings. SIGUSR1 has no meaning for Nimbrel: a stray one is ignored.
void ignoreStraySignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, SIG_IGN);
}

}

int runCommandLine(int argc, char** argv, AppRuntime::RootScreenFactory rootScreen)
{
    std::string const version = std::string("nimbrel ") + NIMBREL_VERSION;
    CLI::App app { "Nimbrel: rain and thunder for sleeping, relaxing and studying", "nimbrel" };
    app.set_version_flag("--version", version);
    app.require_subcommand(0, 1);
    app.footer("Without a command, nimbrel runs the app: nimbrel [run options] is nimbrel run [run options].");

    RunOptions runOptions;
    auto* run = app.add_subcommand("run", "Start the app and keep running until interrupted (the default)");
    run->set_version_flag("--version", version);
    registerRunOptions(*run, runOptions);

    RenderOptions renderOptions;
    auto* render = addRenderCommand(app, renderOptions);

    PlayOptions playOptions;
    auto* play = addPlayCommand(app, playOptions);

    bool verbose = false;
    for (auto* command : { run, render, play })
        addVerboseFlag(*command, verbose);

    auto const arguments = withDefaultCommand(app, argc, argv);
    try {
        app.parse(static_cast<int>(arguments.size()), arguments.data());
    } catch (CLI::ParseError const& error) {
        int const status = app.exit(error);
        return status == 0 ? 0 : 2;
    }
    ignoreStraySignals();
    platform::setVerboseLogging(verbose);

    // No exception leaves a command: whatever one throws ends the process with one clear line.
    try {
        if (render->parsed())
            return runRenderCommand(renderOptions);
        if (play->parsed())
            return runPlayCommand(playOptions);
        return runRunCommand(runOptions, std::move(rootScreen));
    } catch (std::exception const& error) {
        platform::log(std::string("nimbrel: ") + error.what());
        return 1;
    }
}

}
