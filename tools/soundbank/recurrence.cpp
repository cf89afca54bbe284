// nimbrel-recurrence FILE...: how far stretches of each recording or render come back
// (analysis/Recurrence.h): the largest and the median best match, one line a file.

#include "tools/soundbank/analysis/Recurrence.h"
#include "tools/common/ToolArguments.h"
#include "tools/soundbank/io/M4aReader.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <limits>
#include <string>
#include <variant>

using namespace nimbrel::soundbank;

// Handles the files one at a time: decode, measure, print. Figures go to stdout and failures to
// stderr, so the results can be piped on their own.
int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    auto const arguments = nimbrel::tools::readToolArguments(argc, argv,
        { .name = "nimbrel-recurrence",
            .operands = "FILE...",
            .about = "Prints, per file, the largest and the median best match of its 4 s stretches against every\n"
                     "stretch at least 10 s away (1.0: the sound repeats exactly).\n",
            .fewestOperands = 1,
            .mostOperands = std::numeric_limits<std::size_t>::max() });
    // An exit code set by the argument reader ends the run before a file is opened.
    if (arguments.exitNow)
        return *arguments.exitNow;
    int status = 0;
    for (auto const& file : arguments.operands) {
        auto decoded = readRecording(file);
        if (!decoded) {
            std::fprintf(stderr, "nimbrel-recurrence: %s\n", decoded.error().c_str());
            // One unreadable file does not stop the rest, but the run still exits with 1.
            status = 1;
            continue;
        }
        // The file is measured as stored, including the copied loop ends, not as the passes
        // playLoop would produce.
        auto const figures = measureRecurrence(decoded->frames);
        std::printf("%s: largest %.3f median %.3f (%zu stretches)\n", file.c_str(), figures.largest, figures.median,
            figures.stretches);
    }
    return status;
}
