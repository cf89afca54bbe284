// nimbrel-recurrence FILE...: how far stretches of each recording or render come back
// (analysis/Recurrence.h): the largest and the median best match, one line a file.

#include "tools/soundbank/analysis/Recurrence.h"
#include "tools/soundbank/io/M4aReader.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

using namespace nimbrel::soundbank;

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(argc < 2 ? stderr : stdout,
            "usage: nimbrel-recurrence FILE...\n"
            "Prints, per file, the largest and the median best match of its 4 s stretches\n"
            "against every stretch at least 10 s away (1.0: the sound repeats exactly).\n");
        return argc < 2 ? 2 : 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "nimbrel-recurrence: unknown option %s\n", argv[i]);
            return 2;
        }
        auto decoded = readRecording(argv[i]);
        if (auto const* problem = std::get_if<std::string>(&decoded)) {
            std::fprintf(stderr, "nimbrel-recurrence: %s\n", problem->c_str());
            status = 1;
            continue;
        }
        auto const figures = measureRecurrence(std::get<DecodedRecording>(decoded).frames);
        std::printf("%s: largest %.3f median %.3f (%zu stretches)\n", argv[i], figures.largest, figures.median,
            figures.stretches);
    }
    return status;
}
