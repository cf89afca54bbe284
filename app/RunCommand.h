#pragma once

#include <filesystem>

#include "app/AppRuntime.h"
#include "app/MprisService.h"
#include "app/PageServing.h"

namespace CLI {
class App;
}

namespace nimbrel {

// `nimbrel run`, also what `nimbrel` does with no command: opens the settings store, starts
// the app on the main thread's loop and runs until SIGINT, SIGTERM or SIGHUP, then writes pending
// settings and exits.
//
// Each part of the app that takes options at start-up adds a member here (or a struct of its
// own as a member), registers its options in registerRunOptions, and adds its start-up step
// in runRunCommand where the comments say.
struct RunOptions {
    // Where the settings (and anything else kept per user) live; empty: the XDG config folder.
    std::filesystem::path dataDir;
    PageOptions page;
    AppLaunchOptions storm;
    MediaControlOptions media;
};

// Adds the run options to the `run` subcommand; a bad value is an error naming the option.
void registerRunOptions(CLI::App& run, RunOptions& options);

// Runs the app; returns the exit status (0 after a signal, 1 when start-up or the final write
// of the settings failed). The root screen is the app's own unless another is given.
int runRunCommand(RunOptions const& options, AppRuntime::RootScreenFactory rootScreen = {});

}
