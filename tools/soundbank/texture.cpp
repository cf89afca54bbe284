// nimbrel-texture FILE [FROM_SECONDS [SECONDS]]: the texture statistics of a recording or render
// (analysis/TextureStatistics.h), band by band, and the figures the bank is held to beside those
// of a field recording of rain. A loop is measured as the player plays it.

#include "tools/common/ToolArguments.h"
#include "tools/soundbank/analysis/TextureStatistics.h"
#include "tools/soundbank/analysis/TonalLines.h"
#include "tools/soundbank/io/M4aReader.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace nimbrel::soundbank;

namespace {

// Reads the whole of `text` as a number of seconds from 0 up to, but not including, 1e6. `seconds`
// is overwritten even when the result is false, so a caller must not go on with it after a
// refusal.
bool parseSeconds(std::string const& text, double& seconds)
{
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // `end` still at the start means no number was found, and anything left after the number
    // refuses the text, so "12s" fails where "12" passes. The range test also turns away the "nan"
    // and "inf" that strtod accepts, and keeps the later conversion to a frame count within
    // bounds.
    return end != text.c_str() && *end == '\0' && seconds >= 0.0 && seconds < 1e6;
}

}

int main(int argc, char** argv)
{
    // Keeps FFmpeg's warnings and progress notes off the terminal; its errors still show.
    av_log_set_level(AV_LOG_ERROR);
    nimbrel::tools::ToolUsage const usage { .name = "nimbrel-texture",
        .operands = "FILE [FROM_SECONDS [SECONDS]]",
        .about = "Prints the texture statistics of FILE (30 ERB bands: envelope moments, band and channel\n"
                 "correlations, modulation depth), from FROM_SECONDS (0) for SECONDS (30).\n",
        .fewestOperands = 1,
        .mostOperands = 3 };
    auto const arguments = nimbrel::tools::readToolArguments(argc, argv, usage);
    if (arguments.exitNow)
        return *arguments.exitNow;
    double from = 0.0, seconds = 30.0;
    // Each operand is parsed only if present, so a missing one keeps its default of 0 or 30 s.
    if ((arguments.operands.size() > 1 && !parseSeconds(arguments.operands[1], from))
        || (arguments.operands.size() > 2 && (!parseSeconds(arguments.operands[2], seconds) || seconds < 2.0)))
        return nimbrel::tools::refuseArguments(usage, "FROM_SECONDS and SECONDS are seconds (SECONDS at least 2)");
    auto decoded = readRecording(arguments.operands[0]);
    if (!decoded) {
        std::fprintf(stderr, "nimbrel-texture: %s\n", decoded.error().c_str());
        return 1;
    }
    auto const& recording = *decoded;
    auto const first = static_cast<std::size_t>(from * kSampleRate);
    auto const count = static_cast<std::size_t>(seconds * kSampleRate);
    // Enough passes of a loop to cover the stretch asked for.
    int const passes
        = recording.loop ? static_cast<int>((first + count) / std::max<std::size_t>(1, recording.loop->length)) + 1 : 1;
    // The division above rounds down and the added 1 makes up for it: 280 s of a 256 s loop gives
    // 1 + 1 = 2 passes. A recording without a loop gets a single pass.
    StereoBuffer const whole = playLoop(recording, passes);
    // Must come before the copies below, since copy_n checks no bounds. A stretch that runs past
    // the end is refused, not shortened.
    if (first + count > whole.frames()) {
        std::fprintf(stderr, "nimbrel-texture: %s holds %.1f s, less than asked for\n", arguments.operands[0].c_str(),
            static_cast<double>(whole.frames()) / kSampleRate);
        return 1;
    }
    StereoBuffer stretch(count);
    std::copy_n(whole.left.begin() + static_cast<std::ptrdiff_t>(first), count, stretch.left.begin());
    std::copy_n(whole.right.begin() + static_cast<std::ptrdiff_t>(first), count, stretch.right.begin());
    auto const statistics = measureTexture(stretch);
    std::printf("band Hz  power dB    cv  skew  kurt  L/R corr | modulation dB at 0.5 1 2 4 8 16 32 64 Hz\n");
    for (auto const& band : statistics.bands) {
        std::printf("%7.0f  %8.1f  %4.2f  %4.2f  %4.1f  %8.2f |", band.centreHz, band.powerDb, band.cv, band.skew,
            band.kurtosis, band.channelCorrelation);
        // The column labels in the heading are fixed text, so they must be kept in step with the
        // order of `modulationDb`.
        for (double depth : band.modulationDb)
            std::printf(" %5.1f", depth);
        std::printf("\n");
    }
    auto const summary = summariseTexture(statistics);
    std::printf("\n1.5-6 kHz envelope kurtosis (largest) %.2f, skew %.2f (field recording 3.1-3.6, 0.15-0.37)\n",
        summary.kurtosis, summary.skew);
    std::printf("below 3 kHz, envelope correlation of neighbour bands %.2f, of bands four apart %.2f (field 0.29, "
                "0.16)\n",
        summary.neighbourCorrelation, summary.octaveCorrelation);
    std::printf("channel correlation below 2 kHz %.2f, above 4 kHz %.2f (field about 0.9 and 0)\n",
        summary.channelCorrelationLow, summary.channelCorrelationHigh);
    std::printf("power share 6-16 kHz %.1f dB, below 700 Hz %.1f dB\n", summary.shareHighDb, summary.shareLowDb);
    std::printf("modulation depth dB at 2 4 8 16 32 64 Hz, measured (field recording):\n");
    // Indexed by the rows of `kFieldRainModulation`, so a row added there needs a name here.
    char const* names[] = { "below 700 Hz", "0.7-3 kHz", "3-16 kHz" };
    for (std::size_t r = 0; r < kFieldRainModulation.size(); ++r) {
        std::printf("  %-12s", names[r]);
        for (std::size_t m = 0; m < 6; ++m)
            std::printf(" %6.1f (%5.1f)", summary.modulationDb[r][m], kFieldRainModulation[r].fieldDb[m]);
        std::printf("\n");
    }
    // Works from the samples of the stretch again, not from the band statistics.
    auto const line = strongestTonalLine(stretch);
    std::printf(
        "strongest narrow line: %.1f Hz, %.1f dB over its neighbourhood\n", line.frequencyHz, line.overNeighbourhoodDb);
    // The field figures are printed for comparison only: no measured value changes the exit
    // status.
    return 0;
}
