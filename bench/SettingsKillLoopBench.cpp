// Kills a process writing the settings file, again and again, at random moments, and checks
// after each kill that the file is whole and that the next start leaves no temporary file
// behind. Prints how many kills the file survived.
//
//   bench_settings_kill_loop [kills] [folder]   (default 600, a fresh folder under /tmp)
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/log/Log.h"
#include "platform/store/SettingsStore.h"

namespace fs = std::filesystem;
using nimbrel::platform::SettingsStore;

int main(int argc, char** argv)
{
    int const kills = argc > 1 ? std::atoi(argv[1]) : 600;
    fs::path folder = argc > 2 ? fs::path(argv[2])
                               : fs::temp_directory_path() / ("nimbrel-kill-loop-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path const file = folder / "settings.json";
    nimbrel::platform::setLogSink([](std::string_view, void*) {}, nullptr);

    std::mt19937 random(1);
    int survived = 0, corrupt = 0, leftovers = 0, killedMidWrite = 0;
    for (int kill = 0; kill < kills; ++kill) {
        pid_t const child = ::fork();
        if (child == 0) {
            SettingsStore store(file);
            for (std::int64_t n = 0;; ++n) {
                store.setInteger(n, "currentStorm");
                store.setString(std::string(static_cast<std::size_t>(n % 4096), 'x'), "padding");
                store.synchronize();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        bool temporaryLeft = false;
        for (auto const& entry : fs::directory_iterator(folder))
            temporaryLeft = temporaryLeft || entry.path().filename().string().starts_with("settings.json.tmp-");
        killedMidWrite += temporaryLeft ? 1 : 0;
        {
            SettingsStore reopened(file); // also removes what the killed write left
            if (!reopened.hasKey("currentStorm") && fs::exists(file))
                ++corrupt;
        }
        bool corruptCopy = false;
        for (auto const& entry : fs::directory_iterator(folder)) {
            auto const name = entry.path().filename().string();
            leftovers += name.starts_with("settings.json.tmp-") ? 1 : 0;
            corruptCopy = corruptCopy || name.starts_with("settings.json.corrupt-");
        }
        corrupt += corruptCopy ? 1 : 0;
        survived += corruptCopy ? 0 : 1;
        if (corruptCopy)
            for (auto const& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().starts_with("settings.json.corrupt-"))
                    fs::remove(entry.path());
    }
    std::printf("%d kills: the file survived %d, corrupt %d; %d kills left a temporary file, %d remained after the "
                "next start\n",
        kills, survived, corrupt, killedMidWrite, leftovers);
    fs::remove_all(folder);
    return corrupt == 0 && leftovers == 0 ? 0 : 1;
}
