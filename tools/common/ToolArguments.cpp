/*
 * Turns a build tool's command line into operands or an exit code, printing usage or complaints
 * itself. Operands may be partly filled or out of range when exitNow is set, so callers must test
 * exitNow first.
 */
#include "tools/common/ToolArguments.h"

#include <algorithm>
#include <cstdio>

namespace nimbrel::tools {

namespace {

void printUsage(std::FILE* to, ToolUsage const& usage)
{
    // A string_view need not end in a null, so each length is passed as the precision.
    std::fprintf(to, "usage: %.*s %.*s\n", static_cast<int>(usage.name.size()), usage.name.data(),
        static_cast<int>(usage.operands.size()), usage.operands.data());
}

}

int refuseArguments(ToolUsage const& usage, std::string_view problem)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(usage.name.size()), usage.name.data(),
        static_cast<int>(problem.size()), problem.data());
    printUsage(stderr, usage);
    return 2;
}

ToolArguments readToolArguments(int argc, char const* const* argv, ToolUsage const& usage)
{
    // Skips the program name; with argc 0 the minimum keeps the range empty instead of starting
    // past its end.
    std::vector<std::string_view> const arguments(argv + std::min(argc, 1), argv + argc);
    // Without a "--" this is end(), so every argument is checked for options; "-- --help" yields
    // the operand "--help".
    auto const optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    ToolArguments read;
    // Help wins over everything else on the line: whoever asks for it gets it, not a complaint.
    if (std::any_of(arguments.begin(), optionsEnd, [](auto a) { return a == "--help" || a == "-h"; })) {
        printUsage(stdout, usage);
        std::fwrite(usage.about.data(), 1, usage.about.size(), stdout);
        read.exitNow = 0;
        return read;
    }
    for (auto at = arguments.begin(); at != arguments.end(); ++at) {
        // Only the first "--" is dropped: "-- a --" gives the operands "a" and "--".
        if (at == optionsEnd)
            continue;
        if (at < optionsEnd && at->size() > 1 && at->front() == '-') {
            read.exitNow = refuseArguments(usage, "unknown option " + std::string(*at));
            return read;
        }
        read.operands.emplace_back(*at);
    }
    if (read.operands.size() < usage.fewestOperands)
        read.exitNow = refuseArguments(usage, "missing operands");
    else if (read.operands.size() > usage.mostOperands)
        read.exitNow = refuseArguments(usage, "too many operands");
    return read;
}

}
