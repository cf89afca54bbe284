/*
 * Turns a Range header into inclusive byte positions within the file. Syntax is judged before the
 * file size, so a malformed header yields the whole file even where its numbers lie past the end.
 * The length cap comes last and applies to both forms of range.
 */
#include "platform/web/ByteRange.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace nimbrel::web {

namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Digits only: from_chars alone would accept a leading minus sign for signed types and stop
// silently at a non-digit.
std::optional<std::uint64_t> parseNumber(std::string_view text)
{
    // Nineteen digits always fit in 64 bits; longer numbers count as bad syntax.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}

RangeRequest parseRange(std::string_view header, std::uint64_t fileSize, std::uint64_t maxLength)
{
    using Kind = RangeRequest::Kind;
    header = trim(header);
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit)
        return {};
    std::string_view spec = trim(header.substr(unit.size()));
    if (spec.find(',') != std::string_view::npos)
        return {};
    auto const dash = spec.find('-');
    if (dash == std::string_view::npos)
        return {};
    std::string_view const firstText = trim(spec.substr(0, dash));
    std::string_view const lastText = trim(spec.substr(dash + 1));

    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (firstText.empty()) {
        // A suffix: the last N bytes.
        auto const suffix = parseNumber(lastText);
        if (!suffix)
            return {};
        // No bytes can be sent for "-0" or from an empty file, and returning here keeps fileSize -
        // 1 from wrapping around.
        if (*suffix == 0 || fileSize == 0)
            return { Kind::Unsatisfiable, 0, 0 };
        // For 1000 bytes, "bytes=-200" gives 800 to 999; a suffix longer than the file starts at
        // 0.
        first = fileSize - std::min(*suffix, fileSize);
        last = fileSize - 1;
    } else {
        auto const start = parseNumber(firstText);
        if (!start)
            return {};
        std::optional<std::uint64_t> end;
        if (!lastText.empty()) {
            end = parseNumber(lastText);
            if (!end || *end < *start)
                return {};
        }
        // This also catches an empty file, so fileSize - 1 below cannot wrap.
        if (*start >= fileSize)
            return { Kind::Unsatisfiable, 0, 0 };
        first = *start;
        last = end ? std::min(*end, fileSize - 1) : fileSize - 1;
    }
    // With a cap of 200, "bytes=100-" of a 1000-byte file ends at 299 instead of 999. A cap of 0
    // means no limit.
    if (maxLength > 0 && last - first + 1 > maxLength)
        last = first + maxLength - 1;
    return { Kind::Partial, first, last };
}

}
