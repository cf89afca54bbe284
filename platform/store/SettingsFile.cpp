#include "platform/store/SettingsFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/store/BoundedFile.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel::platform {

namespace {

constexpr std::size_t largestSettingsFile = 16 * 1024 * 1024;

// Thrown out of the parser at the first nested object or array.
struct NestedValue { };

LoadedSettings unusable(std::string problem)
{
    LoadedSettings loaded;
    loaded.outcome = LoadedSettings::Outcome::Unusable;
    loaded.problem = std::move(problem);
    return loaded;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is the useful part.
std::string withoutExceptionTag(std::string message)
{
    if (!message.empty() && message.front() == '[') {
        auto const end = message.find("] ");
        if (end != std::string::npos)
            message.erase(0, end + 2);
    }
    return message;
}

std::string utcStamp()
{
    std::time_t const now = std::time(nullptr);
    std::tm parts {};
    gmtime_r(&now, &parts);
    std::array<char, 32> text {};
    std::size_t const length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text.data(), length);
}

// rename() that fails with EEXIST instead of replacing an existing file.
int renameWithoutReplacing(std::filesystem::path const& from, std::filesystem::path const& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: check first (nothing else renames into our folder).
    struct stat existing { };
    if (::lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A copy's place in time from its name: the UTC stamp, then the number added when the stamp's
// name was taken ("-2", "-3", ...; none is 1), so "-10" comes after "-9".
std::optional<std::pair<std::string, int>> movedAsideOrder(std::string const& name, std::string const& prefix)
{
    if (!name.starts_with(prefix))
        return std::nullopt;
    std::string const rest = name.substr(prefix.size());
    // The stamp is as utcStamp() writes it: "20261214T184100Z".
    constexpr std::size_t stampLength = 16;
    bool const stamped = rest.size() >= stampLength && rest[8] == 'T' && rest[15] == 'Z'
        && std::all_of(rest.begin(), rest.begin() + 8, ::isdigit)
        && std::all_of(rest.begin() + 9, rest.begin() + 15, ::isdigit);
    if (!stamped)
        return std::nullopt;
    if (rest.size() == stampLength)
        return std::pair { rest, 1 };
    if (rest[stampLength] != '-')
        return std::nullopt;
    int attempt = 0;
    auto const digits = std::string_view(rest).substr(stampLength + 1);
    auto const [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), attempt);
    if (failure != std::errc {} || end != digits.data() + digits.size())
        return std::nullopt;
    return std::pair { rest.substr(0, stampLength), attempt };
}

using CopyOrder = std::pair<std::string, int>;

// The regular files moved aside beside `file`, oldest first. A folder that stood in the file's
// place is the user's, not a copy of ours: never listed, so never deleted.
std::vector<std::pair<CopyOrder, std::filesystem::path>> copiesMovedAside(std::filesystem::path const& file)
{
    std::string const prefix = file.filename().string() + ".corrupt-";
    std::vector<std::pair<CopyOrder, std::filesystem::path>> copies;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        if (!entry.is_regular_file(error) || entry.is_symlink(error))
            continue;
        if (auto order = movedAsideOrder(entry.path().filename().string(), prefix))
            copies.emplace_back(std::move(*order), entry.path());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

// Keeps the newest keptCopiesMovedAside copies, and always the one just moved (a clock set back
// could make it look older than the rest).
void removeOldCopiesMovedAside(std::filesystem::path const& file, std::filesystem::path const& justMoved)
{
    auto const copies = copiesMovedAside(file);
    std::error_code error;
    for (std::size_t index = 0; index + keptCopiesMovedAside < copies.size(); ++index)
        if (copies[index].second != justMoved)
            std::filesystem::remove(copies[index].second, error);
}

}

LoadedSettings loadSettingsFile(std::filesystem::path const& file)
{
    auto const read = readBoundedFile(file, largestSettingsFile);
    switch (read.outcome) {
    case BoundedFile::Outcome::Missing:
        return {}; // a fresh start
    case BoundedFile::Outcome::Read:
        return parseSettings(read.text);
    case BoundedFile::Outcome::TooLarge:
    case BoundedFile::Outcome::Unreadable:
        break;
    }
    return unusable(read.problem);
}

LoadedSettings parseSettings(std::string_view text)
{
    LoadedSettings loaded;
    // The store writes one flat object. Whatever nests deeper was not written by it, and is
    // refused at the first nested bracket: parsing (and later writing back) a value nested a
    // hundred thousand deep would cost memory and stack in proportion to the depth.
    auto const flatOnly = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (depth > 0
            && (event == nlohmann::json::parse_event_t::object_start
                || event == nlohmann::json::parse_event_t::array_start))
            throw NestedValue {};
        return true;
    };
    try {
        loaded.values = nlohmann::json::parse(text, flatOnly);
    } catch (NestedValue const&) {
        return unusable("holds a nested value (the settings are plain values)");
    } catch (nlohmann::json::exception const& error) {
        return unusable("is not valid JSON (" + withoutExceptionTag(error.what()) + ")");
    }
    if (!loaded.values.is_object())
        return unusable(std::string("holds a JSON ") + loaded.values.type_name() + ", not an object of settings");
    loaded.outcome = LoadedSettings::Outcome::Loaded;
    return loaded;
}

std::string serializeSettings(nlohmann::json const& values)
{
    // Invalid UTF-8 in a string value is replaced rather than failing the whole write.
    return values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Result<std::filesystem::path> moveAside(std::filesystem::path const& file)
{
    std::string const stamp = utcStamp();
    std::string const base = file.string() + ".corrupt-" + stamp;
    // Numbered past every copy of this second still there: a number freed by removing old copies
    // is not taken again, so names keep the order the copies were made in.
    int first = 1;
    for (auto const& [order, path] : copiesMovedAside(file))
        if (order.first == stamp)
            first = std::max(first, order.second + 1);
    for (int attempt = first; attempt < first + 100; ++attempt) {
        std::filesystem::path candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        int const error = renameWithoutReplacing(file, candidate);
        if (error == 0) {
            removeOldCopiesMovedAside(file, candidate);
            return candidate;
        }
        if (error != EEXIST)
            return Result<std::filesystem::path>::failure(std::string("cannot rename it: ") + std::strerror(error));
    }
    return Result<std::filesystem::path>::failure("cannot rename it: every name for it is taken");
}

std::filesystem::path defaultSettingsFile(std::filesystem::path const& dataDir)
{
    if (!dataDir.empty())
        return dataDir / "settings.json";
    // Relative values of XDG_CONFIG_HOME are to be ignored.
    if (char const* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::filesystem::path(config) / "nimbrel" / "settings.json";
    std::filesystem::path home;
    if (char const* fromEnvironment = std::getenv("HOME"); fromEnvironment && fromEnvironment[0] == '/')
        home = fromEnvironment;
    else if (passwd const* user = ::getpwuid(::getuid()); user && user->pw_dir)
        home = user->pw_dir;
    return home / ".config" / "nimbrel" / "settings.json";
}

}
