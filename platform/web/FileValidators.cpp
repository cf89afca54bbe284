/*
 * Turns a file's size and modification time into the two strings that HTTP caching compares, and
 * answers the conditional headers by comparing text with them. Dates are not parsed, so a
 * browser's date matches only if it comes back character for character as validatorsFor wrote it.
 * Both checks trim blanks first, and a header that is then empty matches nothing.
 */
#include "platform/web/FileValidators.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace nimbrel::web {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view withoutWeakPrefix(std::string_view tag)
{
    return tag.starts_with("W/") ? tag.substr(2) : tag;
}

}

FileValidators validatorsFor(std::uint64_t size, std::filesystem::file_time_type modified)
{
    auto const system = std::chrono::file_clock::to_sys(modified);
    auto const nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
    std::array<char, 64> tag {};
    // Size 4096 modified 255 ns after the epoch gives "1000-ff", quotes included. The date below
    // has whole seconds only, so two saves of equal size within one second share it and differ in
    // the tag alone.
    int const tagLength = std::snprintf(tag.data(), tag.size(), "\"%llx-%llx\"", static_cast<unsigned long long>(size),
        static_cast<unsigned long long>(nanoseconds));

    std::time_t const seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    // Written by hand: strftime's day and month names follow the locale, HTTP's never do.
    static constexpr char const* days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr char const* months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    std::array<char, 64> date {};
    int const dateLength
        = std::snprintf(date.data(), date.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday % 7],
            parts.tm_mday, months[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return { std::string(tag.data(), static_cast<std::size_t>(std::max(tagLength, 0))),
        std::string(date.data(), static_cast<std::size_t>(std::max(dateLength, 0))) };
}

bool ifRangeHolds(std::string_view ifRange, FileValidators const& validators)
{
    ifRange = trimmed(ifRange);
    if (ifRange.empty())
        return false;
    if (ifRange.front() == '"')
        return ifRange == validators.etag; // a weak tag never matches: it starts with W/
    return ifRange == validators.lastModified;
}

bool browserCopyIsCurrent(
    std::string_view ifNoneMatch, std::string_view ifModifiedSince, FileValidators const& validators)
{
    ifNoneMatch = trimmed(ifNoneMatch);
    if (!ifNoneMatch.empty()) {
        // When both are sent, If-None-Match decides alone.
        while (!ifNoneMatch.empty()) {
            // With the list "a-1", W/"1000-ff" the first pass compares "a-1"; the second drops the
            // blank and the W/ and compares "1000-ff".
            auto const comma = ifNoneMatch.find(',');
            std::string_view const tag = trimmed(ifNoneMatch.substr(0, comma));
            if (tag == "*" || withoutWeakPrefix(tag) == validators.etag)
                return true;
            // The last tag has no comma after it. Without this exit, npos + 1 would wrap to 0,
            // nothing would be removed and the loop would never end.
            if (comma == std::string_view::npos)
                break;
            ifNoneMatch.remove_prefix(comma + 1);
        }
        return false;
    }
    ifModifiedSince = trimmed(ifModifiedSince);
    return !ifModifiedSince.empty() && ifModifiedSince == validators.lastModified;
}

}
