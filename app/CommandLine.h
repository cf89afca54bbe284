#pragma once

#include "app/AppRuntime.h"

namespace nimbrel {

// Parses the command line and runs the chosen command; returns the process exit status
// (0 success, 1 failure, 2 bad arguments).
// `rootScreen` replaces the app's first screen in `run` (the page tests' gallery program).
int runCommandLine(int argc, char** argv, AppRuntime::RootScreenFactory rootScreen = {});

}
