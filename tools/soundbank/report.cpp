// nimbrel-soundbank-report RESOURCE_DIR OUT_DIR [STORM_RENDER]...: measures every recording of the
// bank and, when given, renders of whole storms, and writes a table (OUT_DIR/report.md, also
// printed) so a person can look the bank over.

#include "tools/common/ToolArguments.h"
#include "tools/soundbank/SoundBank.h"
#include "tools/soundbank/analysis/ListenerMeasures.h"
#include "tools/soundbank/analysis/Loudness.h"
#include "tools/soundbank/analysis/SeamScore.h"
#include "tools/soundbank/analysis/SignalStats.h"
#include "tools/soundbank/analysis/TextureStatistics.h"
#include "tools/soundbank/analysis/TonalLines.h"
#include "tools/soundbank/io/M4aReader.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using namespace nimbrel::soundbank;

namespace {

// Nothing here checks the range, so from + count must not pass the end of x. Both callers that
// take 30 s stretches test the length first: more than 50 s before cutting at 20 s, more than 90 s
// before cutting at 60 s.
StereoBuffer slice(StereoBuffer const& x, std::size_t from, std::size_t count)
{
    StereoBuffer out(count);
    std::copy_n(x.left.begin() + static_cast<std::ptrdiff_t>(from), count, out.left.begin());
    std::copy_n(x.right.begin() + static_cast<std::ptrdiff_t>(from), count, out.right.begin());
    return out;
}

// There is no default case, so a compiler that checks switches over enums can point here when a
// role is added. The return after the switch gives an empty cell for a value outside the four
// cases.
char const* roleName(Role role)
{
    switch (role) {
    case Role::RainBed:
        return "rain bed";
    case Role::Element:
        return "element";
    case Role::Pad:
        return "pad";
    case Role::Clap:
        return "clap";
    }
    return "";
}

// "-" for a figure that does not apply to a recording.
std::string figure(bool applies, char const* format, double value)
{
    // The value has already been computed when this test runs: applies only hides a figure and
    // cannot keep a measurement from running. A measurement that must not run needs its own
    // condition at the call.
    if (!applies)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// One row of the texture table: the figures the rain is held to (analysis/TextureStatistics.h).
std::string textureRow(std::string const& name, StereoBuffer const& stretch)
{
    // The stretch is measured and summed up once, and the whole row is built from that summary.
    // The caller picks the stretch; no length is tested here.
    auto const summary = summariseTexture(measureTexture(stretch));
    char line[512];
    // used is the write position: each later append starts on the terminating null the previous
    // one left, so the cells join into one string.
    int used = std::snprintf(line, sizeof line, "| %s | %.1f | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f |",
        name.c_str(), summary.kurtosis, summary.skew, summary.neighbourCorrelation, summary.octaveCorrelation,
        summary.channelCorrelationLow, summary.channelCorrelationHigh, summary.shareHighDb, summary.shareLowDb);
    // One cell for each entry of kFieldRainModulation. The header names three modulation columns
    // after the nine written above, so entries and header columns have to change together.
    for (std::size_t r = 0; r < kFieldRainModulation.size(); ++r) {
        std::string deviations;
        // The six values follow the order 2 4 8 16 32 64 Hz given in the heading. A measured -12.0
        // dB against a field value of -10.5 dB prints as -1.5: the rain varies less than the field
        // at that rate.
        for (std::size_t m = 0; m < 6; ++m)
            deviations += (m ? " " : "")
                + figure(true, "%+.1f", summary.modulationDb[r][m] - kFieldRainModulation[r].fieldDb[m]);
        used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), " %s |", deviations.c_str());
    }
    return std::string(line) + "\n";
}

std::string textureHeader()
{
    // The targets are text for the reader; textureRow does not compare its figures with them and
    // they do not affect the exit code. The twelve columns must match the cells textureRow writes.
    return "\n## Texture against a field recording of moderate, dense rain\n\n"
           "30 s of each bed (from 20 s into a pass) and of each storm render (from 60 s). Targets: envelope "
           "kurtosis / skew 1.5-6 kHz <= 4.0 / 0.5 dense, <= 6 / 1.0 light (field 3.1-3.6 / 0.15-0.37); "
           "envelope correlation below 3 kHz of neighbour bands <= 0.35, of bands four apart <= 0.2 (field 0.29 / "
           "0.16); channel correlation >= 0.7 below 2 kHz, <= 0.2 above 4 kHz; modulation depth within +-3 dB of "
           "the field recording (columns: measured minus field at 2 4 8 16 32 64 Hz).\n\n"
           "| stretch | kurtosis | skew | neighbour corr | four-apart corr | L/R corr < 2 kHz | L/R corr > 4 kHz | "
           "6-16 kHz share dB | < 700 Hz share dB | modulation < 700 Hz dB | 0.7-3 kHz dB | 3-16 kHz dB |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
}

// Offset and narrow lines of every recording.
std::string cleanSignalRow(std::string const& name, StereoBuffer const& sound)
{
    // Summed in double, because a float total over millions of samples would round away offsets as
    // small as the 0.0005 being looked for. An empty channel gives 0.0 instead of dividing zero by
    // zero.
    auto mean = [](std::vector<float> const& x) {
        double sum = 0.0;
        for (float v : x)
            sum += v;
        return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
    };
    auto const line = strongestTonalLine(sound);
    char text[256];
    // Offsets are linear sample values, printed with sign and five decimals so that the limit
    // shows as +0.00050 and smaller offsets can still be told apart.
    std::snprintf(text, sizeof text, "| %s | %+.5f / %+.5f | %.1f Hz, %.1f dB |\n", name.c_str(), mean(sound.left),
        mean(sound.right), line.frequencyHz, line.overNeighbourhoodDb);
    return text;
}

// The table of every recording of the bank.
bool describeBank(std::filesystem::path const& resources, std::ostringstream& table)
{
    // These 21 columns and the 21 conversions of the row format below are kept in step by hand, so
    // a new figure needs a heading, a separator cell, a conversion and an argument in the same
    // place.
    table << "| file | role | length s | I LUFS | max M LUFS | TP dBTP | gain tag dB | TP - loudness dB | LRA LU | "
             "centroid Hz | crest dB | 2-8 kHz kurtosis | loudest 50 ms over median dB | self-similarity | "
             "phase corr | < 120 Hz dB | 20 LU span s | clap rise ms | > 2 kHz / < 300 Hz fall s | seam z | "
             "seam rank |\n"
          << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    // An unreadable recording is named on stderr and skipped. The rest are still measured, and the
    // function returns false at the end.
    bool failed = false;
    // Rows of the two later tables are collected here and appended after the loop, since they
    // cannot stand inside the main table. This way each recording is decoded once.
    std::string textures, clean;
    for (auto const& recipe : soundBankRecipes()) {
        auto decoded = readRecording(resources / recipe.fileName);
        if (!decoded) {
            std::fprintf(stderr, "nimbrel-soundbank-report: %s\n", decoded.error().c_str());
            failed = true;
            continue;
        }
        auto const& recording = *decoded;
        // A copy, because a loop replaces it below with one pass as played, while the true peak is
        // still taken from the untouched recording.frames.
        StereoBuffer body = recording.frames;
        std::string seam = "-", rank = "-";
        // This asks whether the decoded recording carries a loop, while the figures further down
        // go by recipe.loops, which is what the recipe says.
        if (recording.loop) {
            // Three passes hold two joins, at n and 2n. The join at n is the one scored, and it
            // has a full pass on either side.
            StereoBuffer const played = playLoop(recording, 3);
            std::size_t const n = recording.loop->length;
            auto const ranking = rankSeam(played, n, { n, 2 * n });
            seam = figure(true, "%.2f", ranking.seamScore);
            rank = figure(true, "%.2f", ranking.rank);
            // From here on the loudness and spectral figures describe exactly one pass of n
            // frames, so parts of the file outside the loop do not colour them.
            body = slice(played, 0, n);
        }
        bool const clap = recipe.role == Role::Clap;
        Loudness const loudness(body);
        // Taken over the whole decoded file and not over body, so a peak outside the pass still
        // counts.
        double const truePeak = truePeakDb(recording.frames);
        double const centroid = spectralCentroid(body, recipe.loops ? 200.0 : 30.0);
        // Peak to loudness: over the loudest momentary window for a clap, over the integrated
        // loudness for a loop.
        double const peakToLoudness = truePeak - (clap ? loudness.maxMomentary() : loudness.integrated());
        // The conditional keeps the two fall measurements from running at all for anything but a
        // clap. The high band comes first, as in the heading.
        std::string const fall = clap ? figure(true, "%.2f", bandFallSeconds(body, 2000.0, 20000.0)) + " / "
                + figure(true, "%.2f", bandFallSeconds(body, 0.0, 300.0))
                                      : "-";
        char line[1024];
        // figure() receives finished values, which is why largestSelfSimilarity has a condition of
        // its own and runs only for loops, while the clap rise and band kurtosis are computed for
        // each recording and merely shown as "-" where they do not apply.
        std::snprintf(line, sizeof line,
            "| %s | %s | %.2f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.0f | %.1f | %s | %s | %s | %.2f | %.1f | "
            "%.1f | %s | %s | %s | %s |\n",
            recipe.fileName.c_str(), roleName(recipe.role), static_cast<double>(body.frames()) / kSampleRate,
            loudness.integrated(), loudness.maxMomentary(), truePeak, recording.gainDb, peakToLoudness,
            loudness.range(), centroid, crestFactorDb(body),
            figure(recipe.role == Role::RainBed, "%.1f", bandKurtosis(body)).c_str(),
            figure(recipe.loops, "%.1f", loudestEventOverMedianDb(body)).c_str(),
            figure(recipe.loops, "%.2f", recipe.loops ? largestSelfSimilarity(body) : 0.0).c_str(),
            phaseCorrelation(body), shareBelowDb(body, 120.0), loudness.durationWithin(20.0),
            figure(clap, "%.0f", clapRiseSeconds(body) * 1000.0).c_str(), fall.c_str(), seam.c_str(), rank.c_str());
        table << line;
        std::fputs(line, stdout);
        // When stdout goes to a pipe or file it is buffered in blocks; flushing shows each row as
        // soon as its recording is measured.
        std::fflush(stdout);
        // The stretch ends at 20 + 30 = 50 s, so a shorter bed gets no texture row. The factor
        // 48000 is frames per second and has to agree with kSampleRate.
        if (recipe.role == Role::RainBed && body.frames() > 50 * 48000)
            textures += textureRow(recipe.fileName, slice(body, 20 * 48000, 30 * 48000));
        clean += cleanSignalRow(recipe.fileName, body);
    }
    table << textureHeader() << textures
          << "\n## Offset and narrow lines\n\nMean of each channel (at most 0.0005) and the narrow line standing "
             "highest over its neighbourhood, 40 Hz-16 kHz (at most 6 dB in beds, brook and claps; pads and birds "
             "are tones).\n\n| file | offset L / R | strongest line |\n|---|---|---|\n"
          << clean;
    // Only reading decides the result: figures outside the printed targets do not make this false.
    return !failed;
}

// How far each clap of a storm render rises over the rain: the loudest momentary value of the
// clap against the median momentary loudness of the 20 s before it. A clap is a stretch where the
// momentary loudness stands 3 LU or more over that median; stretches less than 8 s apart count as
// one clap.
std::vector<double> clapRises(Loudness const& loudness)
{
    // One value per 100 ms step. With 200 values or fewer the loop never starts and the list stays
    // empty, which describeRenders shows as "-".
    auto const& m = loudness.momentary();
    std::vector<double> rises;
    constexpr std::size_t kBefore = 200; // 20 s of 100 ms steps
    std::size_t lastEnd = 0;
    for (std::size_t i = kBefore; i < m.size(); ++i) {
        // A copy, because nth_element reorders what it works on and the momentary values must keep
        // their order in time.
        std::vector<double> before(
            m.begin() + static_cast<std::ptrdiff_t>(i - kBefore), m.begin() + static_cast<std::ptrdiff_t>(i));
        // A partial sort is enough: index 100 ends up holding what a full sort would put there,
        // the upper of the two middle values of 200.
        std::nth_element(before.begin(), before.begin() + kBefore / 2, before.end());
        double const bed = before[kBefore / 2];
        // lastEnd is 0 until a clap has been found, so the 80-step pause applies only after one.
        // If a clap ends at step 400, no new one can start before step 480.
        if (m[i] < bed + 3.0 || (lastEnd > 0 && i < lastEnd + 80))
            continue;
        double loudest = m[i];
        std::size_t j = i;
        // The bed value stays fixed while the clap is followed, so the clap cannot lift its own
        // reference. The first 20 steps (2 s) belong to it even if the level dips under the
        // threshold.
        while (j < m.size() && (m[j] >= bed + 3.0 || j < i + 20)) {
            loudest = std::max(loudest, m[j]);
            ++j;
        }
        // With a bed of -30 LUFS the threshold is -27, and a crest of -18 is recorded as a rise of
        // 12 LU.
        rises.push_back(loudest - bed);
        lastEnd = j;
        // The loop's own increment then skips step j as well, which loses nothing because no clap
        // may start before lastEnd + 80.
        i = j;
    }
    return rises;
}

// A section for the storm renders: true peak and the claps' rise over the rain.
bool describeRenders(std::vector<std::filesystem::path> const& renders, std::ostringstream& table)
{
    table << "\n## Storm renders\n\n| render | length s | I LUFS | TP dBTP | claps | clap rise over bed LU "
             "(min / median / max) |\n|---|---|---|---|---|---|\n";
    bool failed = false;
    std::string textures;
    for (auto const& path : renders) {
        auto decoded = readRecording(path);
        if (!decoded) {
            std::fprintf(stderr, "nimbrel-soundbank-report: %s\n", decoded.error().c_str());
            failed = true;
            continue;
        }
        StereoBuffer const& sound = decoded->frames;
        Loudness const loudness(sound);
        auto rises = clapRises(loudness);
        // Sorting makes the first, middle and last entries the minimum, median and maximum. With
        // four claps the median is index 2, the upper of the middle pair.
        std::sort(rises.begin(), rises.end());
        std::string const spread = rises.empty() ? "-"
                                                 : figure(true, "%.1f", rises.front()) + " / "
                + figure(true, "%.1f", rises[rises.size() / 2]) + " / " + figure(true, "%.1f", rises.back());
        char line[512];
        // filename() returns a temporary path, so its c_str() is valid only until this call ends
        // and must not be kept.
        std::snprintf(line, sizeof line, "| %s | %.0f | %.1f | %.2f | %zu | %s |\n", path.filename().c_str(),
            static_cast<double>(sound.frames()) / kSampleRate, loudness.integrated(), truePeakDb(sound), rises.size(),
            spread.c_str());
        table << line;
        std::fputs(line, stdout);
        // The stretch runs from 60 s to 90 s, so shorter renders appear in the table above but get
        // no texture row.
        if (sound.frames() > 90 * 48000)
            textures += textureRow(path.filename().string(), slice(sound, 60 * 48000, 30 * 48000));
    }
    table << textureHeader() << textures;
    return !failed;
}

}

// The exit code is 1 when the output directory cannot be created or a recording or render cannot
// be read. In the second case the report is still written with everything that could be measured.
int main(int argc, char** argv)
{
    // This setting holds for the whole process, so it comes before the first file is opened; libav
    // then prints errors but no warnings or stream details.
    av_log_set_level(AV_LOG_ERROR);
    auto const arguments = nimbrel::tools::readToolArguments(argc, argv,
        { .name = "nimbrel-soundbank-report",
            .operands = "RESOURCE_DIR OUT_DIR [STORM_RENDER]...",
            .about = "Measures the sound bank in RESOURCE_DIR (and any storm renders) into OUT_DIR/report.md.\n",
            .fewestOperands = 2,
            .mostOperands = std::numeric_limits<std::size_t>::max() });
    // Has to come before the operands are used: indexing 0 and 1 relies on the two-operand minimum
    // having been met.
    if (arguments.exitNow)
        return *arguments.exitNow;
    std::filesystem::path const resources = arguments.operands[0];
    std::filesystem::path const out = arguments.operands[1];
    std::error_code error;
    // With an error code passed in, failure is reported below instead of thrown. A directory that
    // already exists is not an error.
    std::filesystem::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "nimbrel-soundbank-report: cannot create %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    std::ostringstream table;
    bool failed = !describeBank(resources, table);
    std::vector<std::filesystem::path> const renders(arguments.operands.begin() + 2, arguments.operands.end());
    // The call stands left of the || on purpose: the other way round, a failure in the bank would
    // short-circuit and the renders would not be measured.
    if (!renders.empty())
        failed = !describeRenders(renders, table) || failed;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // An existing report.md is replaced.
    std::ofstream(out / "report.md") << "# Sound bank\n\n"
                                     << "Loops are measured over one pass as the player plays it; the seam is "
                                        "scored where the second pass begins.\n\n"
                                     << table.str();
    return failed ? 1 : 0;
}
