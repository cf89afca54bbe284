/*
 * Looks up a file's lower-cased extension in a fixed table, top to bottom, and answers with the
 * type beside it, or a generic one when no row matches. The returned views point at string
 * literals, so they outlive the call and the path.
 */
#include "platform/web/MimeTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace nimbrel::web {

namespace {

// Chromium skips a <source type="video/quicktime">, and the welcome video is H.264 in a .mov,
// which it plays when served as video/mp4.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kTypes { {
    { ".html", "text/html; charset=utf-8" },
    { ".htm", "text/html; charset=utf-8" },
    { ".js", "text/javascript; charset=utf-8" },
    { ".mjs", "text/javascript; charset=utf-8" },
    { ".css", "text/css; charset=utf-8" },
    { ".json", "application/json" },
    { ".webmanifest", "application/manifest+json" },
    { ".ped", "application/json" },
    { ".txt", "text/plain; charset=utf-8" },
    { ".svg", "image/svg+xml" },
    { ".png", "image/png" },
    { ".jpg", "image/jpeg" },
    { ".jpeg", "image/jpeg" },
    { ".gif", "image/gif" },
    { ".webp", "image/webp" },
    { ".ico", "image/x-icon" },
    { ".mov", "video/mp4" },
    { ".mp4", "video/mp4" },
    { ".m4v", "video/mp4" },
    { ".webm", "video/webm" },
    { ".m4a", "audio/mp4" },
    { ".mp3", "audio/mpeg" },
    { ".wav", "audio/wav" },
    { ".flac", "audio/flac" },
    { ".ogg", "audio/ogg" },
    { ".woff2", "font/woff2" },
    { ".ttf", "font/ttf" },
} };

}

std::string_view mimeTypeFor(std::filesystem::path const& file)
{
    // Only the last extension counts: "a.min.js" gives ".js". A name without one, or a bare
    // ".css", gives an empty string, which matches no row.
    std::string extension = file.extension().string();
    // The rows are in lower case, so "Clip.MOV" must become ".mov" to match. The unsigned char
    // matters: tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (auto const& [suffix, type] : kTypes) {
        if (suffix == extension)
            return type;
    }
    return "application/octet-stream";
}

}
