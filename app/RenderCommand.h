#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace nimbrel {

// `nimbrel render`: runs the real storm engine on the offline renderer and writes the storm to
// a file (.wav, .flac or .m4a), faster than real time. The storm starts as a pick on the storm
// selector would start it. With --data-dir it starts from the settings there but never writes
// them; without, it uses a fresh store in memory, so rendering
// never changes the user's settings. The same arguments and --seed give the same bytes.
struct RenderOptions {
    std::string storm;
    std::string duration;
    std::filesystem::path output;
    std::optional<double> volume;
    std::string approach;
    std::string cycle;
    std::string thunder;
    std::string mood;
    std::string sleep;
    std::string sleepFade;
    std::optional<std::uint64_t> seed;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> resources;
};

// Adds the subcommand; parsing fills `options` (bad values are CLI11 errors naming the option).
CLI::App* addRenderCommand(CLI::App& app, RenderOptions& options);
// Runs a parsed render; returns the exit status (0 done, 1 failure).
int runRenderCommand(RenderOptions const& options);

}
