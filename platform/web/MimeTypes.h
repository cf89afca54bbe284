#pragma once

#include <filesystem>
#include <string_view>

namespace nimbrel::web {

// The Content-Type for a served file, from its extension (case-insensitive). Unknown kinds are
// served as application/octet-stream, so the browser never guesses (the server also sends
// X-Content-Type-Options: nosniff).
std::string_view mimeTypeFor(std::filesystem::path const& file);

}
