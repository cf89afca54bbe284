#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::tools {

// What a build tool says about itself when asked or misused.
struct ToolUsage {
    std::string_view name; // "nimbrel-effects"
    std::string_view operands; // "DIR"
    std::string_view about; // what it does, one or more whole lines
    std::size_t fewestOperands { 1 };
    std::size_t mostOperands { 1 };
};

// A build tool's command line, read before the tool touches anything: the operands, or the exit
// code the tool answers with at once.
struct ToolArguments {
    std::vector<std::string> operands;
    std::optional<int> exitNow;
};

// --help or -h anywhere prints the usage to standard output: exit 0. Any other argument that
// starts with '-' is an option the tool does not have: refused with the usage on standard
// error, exit 2, as is a count of operands outside the usage's range. A lone "-" and everything
// after "--" are operands, so a folder whose name starts with a dash can still be given.
ToolArguments readToolArguments(int argc, char const* const* argv, ToolUsage const& usage);

// Says what is wrong and the usage on standard error; returns the exit code for a misuse (2).
int refuseArguments(ToolUsage const& usage, std::string_view problem);

}
