#include "app/StormOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "platform/store/SettingsStore.h"
#include "settings/SettingsKeys.h"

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

fs::path executableDirectory()
{
    std::error_code error;
    auto const exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path {} : exe.parent_path();
}

}

std::optional<int> parseStormKind(std::string_view text)
{
    static constexpr std::array<std::string_view, 5> names { "summer", "spring", "heavy", "rolling", "custom" };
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
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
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
    return parseDuration(text)
        ? std::string {}
        : "'" + text
            + "' is not a duration: use seconds or a number with s, m or h (90s, 10m, 8h), from 0.01 s up to a week";
}

fs::path locateResources(std::optional<fs::path> const& explicitDirectory, std::string& error)
{
    std::error_code ec;
    if (explicitDirectory) {
        if (fs::is_directory(*explicitDirectory, ec))
            return *explicitDirectory;
        error = "resource directory not found: " + explicitDirectory->string();
        return {};
    }
    std::vector<fs::path> candidates;
    if (auto const bin = executableDirectory(); !bin.empty())
        candidates.push_back(bin.parent_path() / "resources");
    candidates.emplace_back("/usr/local/share/nimbrel/resources");
    candidates.emplace_back("/usr/share/nimbrel/resources");
    for (auto const& candidate : candidates)
        if (fs::is_directory(candidate, ec))
            return candidate;
    error = "resource directory not found (looked in " + candidates.front().string()
        + " and the install locations; use --resources DIR)";
    return {};
}

std::vector<std::string> missingRecordings(fs::path const& directory)
{
    std::vector<std::string> names;
    for (auto const& slot : AppDelegate::soundBank())
        names.emplace_back(slot.fileName);
    for (int n = 1; n <= 4; ++n)
        names.push_back("thunder" + std::to_string(n) + ".m4a");
    std::vector<std::string> missing;
    std::error_code ec;
    for (auto const& name : names)
        if (!fs::is_regular_file(directory / name, ec))
            missing.push_back(name);
    return missing;
}

void pickStorm(AppDelegate& delegate, platform::SettingsStore& store, int kind)
{
    // The selector passes 5 as the (unread) second argument, and stores the kind afterwards.
    delegate.playPresetStorm(kind, 5);
    store.setInteger(kind, settings::keys::currentStorm);
    store.synchronize();
}

void armSleepTimer(AppDelegate& delegate, platform::SettingsStore& store, int seconds)
{
    store.setBool(true, settings::keys::timerInOperation);
    store.setInteger(seconds, settings::keys::sleepTiming);
    store.synchronize();
    delegate.startThisTimer();
}

}
