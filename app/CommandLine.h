#pragma once

namespace nimbrel {

// Parses the command line and runs the chosen command; returns the process exit status
// (0 success, 1 failure, 2 bad arguments).
int runCommandLine(int argc, char** argv);

}
