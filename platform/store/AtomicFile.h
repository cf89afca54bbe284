#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/Result.h"

namespace nimbrel::platform {

// Called with the complete, synced temporary file just before it replaces the target. Returning
// false abandons the write at that point, as a crash would: the temporary file stays behind and
// the target is untouched. A test seam; the app never sets one.
using BeforeReplaceHook = std::function<bool(std::filesystem::path const& temporary)>;

// Replaces `file` with `contents` so that a reader (or the next launch after a crash or power
// loss) sees either the old file or the new one, never a mix: the contents go to a temporary
// file in the same directory, which is synced, renamed over the target, and the directory is
// synced. Missing parent directories are created. When `file` is a symbolic link, the file it
// points to is replaced and the link kept.
Status writeFileAtomically(
    std::filesystem::path const& file, std::string_view contents, BeforeReplaceHook const& beforeReplace = {});

// Removes what writes of `file` left behind when the process was killed between creating the
// temporary file and renaming it ("<name>.tmp-XXXXXX" beside the file, or beside the file a
// symbolic link points to). Only regular files of exactly that pattern are removed. Call it
// before the first write, when no write of this process can be under way.
void removeAbandonedTemporaries(std::filesystem::path const& file);

}
