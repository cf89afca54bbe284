#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace nimbrel::testing {

struct CommandOutcome {
    int status;
    std::string errors; // what went to standard error
    std::string output; // what went to standard output
};

// Runs `nimbrel <args>` in this process through the command line's entry point, capturing what
// it writes to standard error and standard output.
CommandOutcome runNimbrel(std::vector<std::string> args);

// A path in a folder of this test process, removed when the process ends.
std::filesystem::path scratchPath(std::string const& name);

}
