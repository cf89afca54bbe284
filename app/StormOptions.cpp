/*
 * Turns command-line text into storm kinds and durations, finds the resource directory, words
 * recording problems as one line, and applies choices through the app delegate and the settings
 * store. The parsers return an empty optional on bad input; the checks built on them return a
 * message, or an empty string when the text is fine, so text is judged by the same rules that
 * later read it. The sleep fade adds "off" and "0", which its check and its storing step must both
 * know.
 */
#include "app/StormOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/CommandLineChecks.h"
#include "engine/SleepTimer.h"
#include "platform/audio/AudioCore.h"
#include "platform/log/Log.h"
#include "platform/store/SettingsStore.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

std::string lowercase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

}

namespace {
// The position gives the kind, index plus one, so "heavy" at index 2 is kind 3. Reordering the
// names changes the numbers, and the bound 5 in stormName and parseStormKind must follow the
// array's length.
constexpr std::array<std::string_view, 5> stormNames { "summer", "spring", "heavy", "rolling", "custom" };
}

std::string_view stormName(int kind)
{
    return kind >= 1 && kind <= 5 ? stormNames[static_cast<std::size_t>(kind - 1)] : std::string_view("unknown");
}

std::optional<int> parseStormKind(std::string_view text)
{
    auto const& names = stormNames;
    std::string const name = lowercase(text);
    for (std::size_t index = 0; index < names.size(); ++index)
        if (name == names[index])
            return static_cast<int>(index) + 1;
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '5')
        return name[0] - '0';
    return std::nullopt;
}

std::optional<double> parseDuration(std::string_view text)
{
    double scale = 1;
    if (!text.empty()) {
        // The unit must be lower case: "10M" keeps its M and fails the number parse. A lone "h"
        // leaves nothing, which the empty check below refuses.
        switch (text.back()) {
        case 's':
            scale = 1;
            text.remove_suffix(1);
            break;
        case 'm':
            scale = 60;
            text.remove_suffix(1);
            break;
        case 'h':
            scale = 3600;
            text.remove_suffix(1);
            break;
        default:
            break;
        }
    }
    if (text.empty())
        return std::nullopt;
    double value = 0;
    // from_chars stops at the first character that cannot belong to the number, so end must reach
    // the end of the text: "1m30s" loses its s, parsing stops at the m, and it is refused. It also
    // accepts "inf" and "nan", hence the isfinite test.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    // The limits apply after scaling: "168h" gives 604800 and just passes, "169h" does not.
    double const seconds = value * scale;
    // A week is far beyond any storm anyone sleeps through; it also keeps frame counts sane.
    // Below 10 ms (one render step) nothing would be rendered: as meaningless as 0.
    if (seconds > 7 * 24 * 3600.0 || seconds < shortestDuration)
        return std::nullopt;
    return seconds;
}

std::string checkStormKind(std::string const& text)
{
    return parseStormKind(text) ? std::string {}
                                : "'" + text + "' is not a storm: use summer, spring, heavy, rolling, custom or 1-5";
}

std::string checkDuration(std::string const& text)
{
    return parseDuration(text) ? std::string {}
                               : "'" + text
            + "' is not a duration: use seconds or a number with s, m or h (90s, 10m, 8h), from 0.01 s up to a week";
}

std::string checkSleepDuration(std::string const& text)
{
    if (auto problem = checkDuration(text); !problem.empty())
        return problem;
    // The check above has already parsed this text, so the optional holds a value here.
    return *parseDuration(text) <= SleepTimer::longestCountdown
        ? std::string {}
        : "'" + text + "' is longer than the sleep timer reaches: at most a day (24h)";
}

platform::Result<fs::path> locateResources(std::optional<fs::path> const& explicitDirectory)
{
    std::error_code ec;
    // A given directory is the only one tried, with no fallback to the install locations. The
    // error_code overload makes a failed lookup count as no directory instead of throwing.
    if (explicitDirectory) {
        if (fs::is_directory(*explicitDirectory, ec))
            return *explicitDirectory;
        return platform::Failure { "resource directory not found: " + explicitDirectory->string() };
    }
    std::vector<fs::path> candidates;
    // Beside the executable: the build tree (bin/../resources), then an install under any
    // prefix (bin/../share/nimbrel/resources).
    if (auto const bin = executableDirectory(); !bin.empty()) {
        candidates.push_back(bin.parent_path() / "resources");
        candidates.push_back(bin.parent_path() / "share" / "nimbrel" / "resources");
    }
    candidates.emplace_back("/usr/local/share/nimbrel/resources");
    candidates.emplace_back("/usr/share/nimbrel/resources");
    for (auto const& candidate : candidates)
        if (fs::is_directory(candidate, ec))
            return candidate;
    // The two fixed paths are always in the list, so front() is valid even when the executable's
    // directory is unknown.
    return platform::Failure { "resource directory not found (looked in " + candidates.front().string()
        + " and the install locations; use --resources DIR)" };
}

std::string recordingCheckLine(
    fs::path const& directory, std::vector<platform::RecordingProblems::Problem> const& problems)
{
    using Kind = platform::RecordingProblems::Kind;
    // all_of is true for an empty range, so without this return an empty list would be worded as
    // missing recordings.
    if (problems.empty())
        return {};
    bool const onlyMissing = std::all_of(
        problems.begin(), problems.end(), [](auto const& problem) { return problem.kind == Kind::Missing; });
    std::string line = (onlyMissing ? "missing recordings in " : "recordings that cannot play in ")
        + platform::escapedForLog(directory.string()) + ": ";
    for (std::size_t index = 0; index < problems.size(); ++index) {
        auto const& problem = problems[index];
        line += (index == 0 ? "" : ", ") + platform::escapedForLog(problem.file.filename().string());
        if (!onlyMissing)
            line += problem.kind == Kind::Missing  ? " (missing)"
                : problem.kind == Kind::Unplayable ? " (unplayable)"
                                                   : " (damaged)";
    }
    return line;
}

void noteRecordingProblems(
    platform::AudioSystem& system, std::vector<platform::RecordingProblems::Problem> const& problems)
{
    for (auto const& problem : problems)
        system.core()->recordingProblems->report(problem.file, problem.kind, problem.reason);
}

void pickStorm(AppDelegate& delegate, platform::SettingsStore& store, int kind)
{
    // The selector passes 5 as the (unread) second argument, and stores the kind afterwards.
    delegate.playPresetStorm(kind);
    settings::write(store, settings::keys::currentStorm, kind);
    store.synchronize();
}

std::string checkSleepFade(std::string const& text)
{
    // Zero needs its own case because parseDuration refuses it. Only these exact spellings count:
    // "0s" or "OFF" goes on to the duration check and is refused.
    if (text == "off" || text == "0")
        return {};
    return checkSleepDuration(text);
}

void storeSleepFade(platform::SettingsStore& store, std::string const& text)
{
    // The setting is in minutes, so "90s" is stored as 1.5. Text that does not parse stores 0, the
    // same as "off".
    double const seconds = text.empty() || text == "off" || text == "0" ? 0.0 : parseDuration(text).value_or(0.0);
    settings::write(store, settings::keys::sleepFadeMinutes, seconds / 60.0);
    store.synchronize();
}

void armSleepTimer(AppDelegate& delegate, platform::SettingsStore& store, int seconds)
{
    // startThisTimer is given no span, so both settings are written before the call. This span is
    // in seconds, unlike the fade.
    settings::write(store, settings::keys::timerInOperation, true);
    settings::write(store, settings::keys::sleepTiming, seconds);
    store.synchronize();
    delegate.startThisTimer();
}

}
