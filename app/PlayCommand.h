#pragma once

#include <filesystem>
#include <optional>

namespace CLI {
class App;
}

namespace nimbrel {

// `nimbrel play FILE`: plays one recording through a player and the mixer, so a user can audition
// a replacement recording and hear its loop: on the audio output until it ends (or Ctrl-C), or,
// with -o, rendered offline into a file holding exactly its passes (--loops 1: two passes, the
// seam in the middle).
struct PlayOptions {
    std::filesystem::path file;
    int loops { 0 };
    float volume { 1.0f };
    float pan { 0.0f };
    std::optional<std::filesystem::path> output;
};

// Adds the subcommand; parsing fills `options` (bad values are CLI11 errors naming the option).
CLI::App* addPlayCommand(CLI::App& app, PlayOptions& options);
// Runs a parsed play; returns the exit status (0 done, 1 the file cannot be played or written,
// 2 arguments that do not go together).
int runPlayCommand(PlayOptions const& options);

}
