// nimbrel-soundbank DIR: synthesises the recordings of the sound bank into DIR.
//
// Everything is made from a seed, so the same seed gives the same bank. Recordings are made in
// parallel, the slowest first; each file is written beside its final name and renamed into
// place, so an interrupted run never leaves a half-written recording.

#include "tools/soundbank/SoundBank.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <malloc.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nimbrel::soundbank;

int usage(char const* problem)
{
    std::fprintf(stderr,
        "nimbrel-soundbank: %s\n"
        "usage: nimbrel-soundbank DIR [--seed N] [--jobs N] [--only FILE]...\n",
        problem);
    return 2;
}

bool parseNumber(char const* text, std::uint64_t& value)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long const parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-')
        return false;
    value = parsed;
    return true;
}

}

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    // Synthesis works on many buffers of tens of megabytes each. By default glibc maps each one
    // afresh and unmaps it on release, so every new buffer pays page faults and the kernel's
    // zeroing again (a third of the run's time); kept in the heap, the pages are reused. One
    // arena for all workers: a worker's own arena cannot hold buffers this large and would map
    // them afresh after all.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_ARENA_MAX, 1);
    std::string directory;
    std::uint64_t seed = 20240611;
    std::uint64_t jobs = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        std::string const argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::printf("usage: nimbrel-soundbank DIR [--seed N] [--jobs N] [--only FILE]...\n"
                        "Synthesises the sound bank's recordings into DIR.\n");
            return 0;
        }
        if (argument == "--seed" || argument == "--jobs" || argument == "--only") {
            if (i + 1 >= argc)
                return usage((argument + " needs a value").c_str());
            char const* value = argv[++i];
            if (argument == "--only") {
                only.emplace_back(value);
                continue;
            }
            std::uint64_t number = 0;
            if (!parseNumber(value, number) || (argument == "--jobs" && (number == 0 || number > 64)))
                return usage((argument + ": not a valid number: " + value).c_str());
            (argument == "--seed" ? seed : jobs) = number;
        } else if (!argument.empty() && argument[0] == '-') {
            return usage(("unknown option " + argument).c_str());
        } else if (directory.empty()) {
            directory = argument;
        } else {
            return usage(("unexpected argument " + argument).c_str());
        }
    }
    if (directory.empty())
        return usage("DIR is missing");

    std::vector<RecordingRecipe const*> work;
    for (auto const& recipe : soundBankRecipes())
        if (only.empty() || std::find(only.begin(), only.end(), recipe.fileName) != only.end())
            work.push_back(&recipe);
    for (auto const& name : only)
        if (std::none_of(work.begin(), work.end(), [&](auto const* recipe) { return recipe->fileName == name; }))
            return usage(("--only: no recording named " + name).c_str());
    std::stable_sort(work.begin(), work.end(), [](auto const* a, auto const* b) { return a->costHint > b->costHint; });

    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "nimbrel-soundbank: cannot create %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    auto const started = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> failed { false };
    std::mutex output;
    auto worker = [&] {
        for (std::size_t index = next++; index < work.size(); index = next++) {
            auto const& recipe = *work[index];
            auto const begin = std::chrono::steady_clock::now();
            auto const generated = generateRecording(recipe, directory, seed);
            double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            std::lock_guard lock(output);
            if (!generated) {
                failed = true;
                std::fprintf(stderr, "nimbrel-soundbank: %s: %s\n", recipe.fileName.c_str(), generated.error().c_str());
            } else {
                std::printf("  %-20s %5.1f s\n", recipe.fileName.c_str(), seconds);
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::uint64_t i = 1; i < std::min<std::uint64_t>(jobs, work.size()); ++i)
        threads.emplace_back(worker);
    worker();
    for (auto& thread : threads)
        thread.join();
    double const total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("nimbrel-soundbank: %zu recordings in %.1f s\n", work.size(), total);
    return failed ? 1 : 0;
}
