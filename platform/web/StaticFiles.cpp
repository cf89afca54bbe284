/*
 * Turns the path of a web request into one regular file below the asset or resource root, or into
 * a reason for refusing it. Control runs in two stages: resolve works on the text alone, choosing
 * the root and collecting decoded segments, and resolveUnder then asks the file system about the
 * joined path. The constructor brings both roots into canonical form once, because the containment
 * test compares them element by element with a canonical file path. Lookups change no members, and
 * size and time describe the file as it was at that moment.
 */
#include "platform/web/StaticFiles.h"

#include "platform/HexDigit.h"
#include "platform/web/MimeTypes.h"

#include <system_error>

namespace nimbrel::web {

namespace fs = std::filesystem;

namespace {

// The canonical form of a root, or the path as given when it does not exist (nothing inside a
// missing root can resolve anyway).
fs::path canonicalRoot(fs::path const& root)
{
    std::error_code error;
    fs::path canonical = fs::canonical(root, error);
    return error ? root.lexically_normal() : canonical;
}

bool isInside(fs::path const& path, fs::path const& root)
{
    auto pathIt = path.begin();
    for (auto rootIt = root.begin(); rootIt != root.end(); ++rootIt, ++pathIt) {
        if (rootIt->empty())
            continue; // a trailing separator on the root
        if (pathIt == path.end() || *pathIt != *rootIt)
            return false;
    }
    return pathIt != path.end();
}

}

platform::Result<std::string> decodePathSegment(std::string_view segment)
{
    using Decoded = platform::Result<std::string>;
    std::string decoded;
    decoded.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        char c = segment[i];
        if (c == '%') {
            // Both digits must exist: "%4" has size 2 and fails at i = 0, while "%41" has size 3
            // and passes.
            if (i + 2 >= segment.size())
                return Decoded::failure("an escape cut short");
            int const high = platform::hexDigitValue(segment[i + 1]);
            int const low = platform::hexDigitValue(segment[i + 2]);
            if (high < 0 || low < 0)
                return Decoded::failure("an escape that is not hexadecimal");
            // For example "%2e" gives 2 * 16 + 14 = 46, a dot. Skipping both digits means the
            // output is not decoded twice: "%252e" ends as the text "%2e".
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0')
            return Decoded::failure("a NUL in a path");
        if (c == '/')
            return Decoded::failure("an escaped '/' in a path segment");
        decoded.push_back(c);
    }
    return decoded;
}

StaticFiles::StaticFiles(fs::path assetRoot, fs::path resourceRoot)
    : m_assetRoot(canonicalRoot(assetRoot))
    , m_resourceRoot(canonicalRoot(resourceRoot))
{
}

FileLookup StaticFiles::resolve(std::string_view urlPath) const
{
    if (urlPath.empty() || urlPath.front() != '/')
        return { FileRefusal::BadRequest, {}, {}, 0 };

    fs::path const* root = &m_assetRoot;
    std::string_view rest = urlPath.substr(1);
    // The prefix is matched before decoding and includes its last slash, so "/resources" and
    // "/%72esources/a" are both looked up under the asset root.
    if (urlPath.substr(0, resourcePrefix.size()) == resourcePrefix) {
        root = &m_resourceRoot;
        rest = urlPath.substr(resourcePrefix.size());
    }

    std::vector<std::string> segments;
    bool endsInFolder = false; // "a/" or "a/.": only a folder can be meant
    while (true) {
        auto const slash = rest.find('/');
        std::string_view const raw = rest.substr(0, slash);
        auto decoded = decodePathSegment(raw);
        if (!decoded)
            return { FileRefusal::BadRequest, {}, {}, 0 };
        if (*decoded == "..")
            return { FileRefusal::Forbidden, {}, {}, 0 };
        // Overwritten on each round, so just the last segment decides. "/a//b/" yields the
        // segments a and b with this flag true.
        endsInFolder = decoded->empty() || *decoded == ".";
        if (!endsInFolder)
            segments.push_back(std::move(*decoded));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    // Tested before endsInFolder because "/" also ends in an empty segment, yet must give the
    // page.
    if (segments.empty()) {
        if (root != &m_assetRoot)
            return { FileRefusal::NotFound, {}, {}, 0 };
        segments.emplace_back("index.html");
    } else if (endsInFolder) {
        return { FileRefusal::NotFound, {}, {}, 0 };
    }
    return resolveUnder(*root, segments);
}

FileLookup StaticFiles::resolveUnder(fs::path const& root, std::vector<std::string> const& segments) const
{
    fs::path candidate = root;
    for (auto const& segment : segments)
        candidate /= segment;

    std::error_code error;
    // Fails when any element is missing. It has to come before isInside, as the joined path still
    // hides where links lead.
    fs::path const real = fs::canonical(candidate, error);
    if (error)
        return { FileRefusal::NotFound, {}, {}, 0 };
    if (!isInside(real, root))
        return { FileRefusal::Forbidden, {}, {}, 0 };
    auto const status = fs::status(real, error);
    if (error || !fs::is_regular_file(status))
        return { FileRefusal::NotFound, {}, {}, 0 };
    auto const size = fs::file_size(real, error);
    if (error)
        return { FileRefusal::NotFound, {}, {}, 0 };
    auto const modified = fs::last_write_time(real, error);
    if (error)
        return { FileRefusal::NotFound, {}, {}, 0 };
    return { FileRefusal::None, real, mimeTypeFor(real), size, modified };
}

}
