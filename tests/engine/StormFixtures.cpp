/*
 * Makes the sound files the engine tests play and assembles an engine around a simulated clock.
 * One map from file name to ffmpeg arguments drives the bank: its text is hashed into the folder
 * name, its keys say which files must be present and its values make them. Folders are filled
 * under a per-process name and then renamed into place, so a finished folder can be reused by
 * later runs. Engine passes its loop, store, random source and player factory to an AppDelegate,
 * but does not launch it; a test calls launch() itself.
 */
#include "engine/StormFixtures.h"

#include "platform/audio/MasterVolume.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <unistd.h>

#include "app/StormOptions.h"
#include "platform/log/Log.h"

namespace nimbrel::testing {

namespace fs = std::filesystem;

namespace {

std::map<std::string, double> const& toneFrequencies()
{
    static std::map<std::string, double> const frequencies {
        { "summer.m4a", 440 },
        { "spring.m4a", 550 },
        { "heavy.m4a", 660 },
        { "forrest_master.m4a", 770 },
        { "super_1.m4a", 880 },
        { "rolling.m4a", 990 },
        { "custom1.m4a", 1100 },
        { "elements_3.m4a", 1210 },
        { "pad5.m4a", 1320 },
        { "pad4.m4a", 1430 },
        { "pad1.m4a", 1540 },
        { "birds.m4a", FixtureBank::birdFrequency },
        { "thunder.m4a", FixtureBank::thunderFrequency },
    };
    return frequencies;
}

// A failed command ends the whole test process, so makeBank() never gets as far as publishing a
// folder with a file missing.
void run(std::string const& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "fixture command failed: %s\n", command.c_str());
        std::abort();
    }
}

// Building folders and finished ones share this parent, so publish() can rename one into the other
// without crossing file systems.
fs::path fixtureRoot()
{
    fs::path const root = fs::path(NIMBREL_BIN_DIR).parent_path() / "test-fixtures";
    fs::create_directories(root);
    return root;
}

std::map<std::string, std::string> bankRecipe();

// Files named in `missing` are not looked for, so a reduced bank counts as complete without them.
// The error code makes a path that cannot be examined count as absent instead of throwing.
bool holdsBank(fs::path const& dir, std::vector<std::string> const& missing = {})
{
    std::error_code error;
    for (auto const& [name, arguments] : bankRecipe())
        if (std::find(missing.begin(), missing.end(), name) == missing.end() && !fs::is_regular_file(dir / name, error))
            return false;
    return true;
}

// Made in a private folder and renamed into place, so test processes running side by side
// never see half a bank.
fs::path publish(fs::path const& building, fs::path const& dir)
{
    std::error_code error;
    // Renaming onto a folder that already holds files fails and leaves that folder as it was, so
    // the first process to finish wins and the others use its result.
    fs::rename(building, dir, error);
    if (error)
        fs::remove_all(building, error); // another process got there first
    return dir;
}

// The ffmpeg arguments of every file of the bank, by file name.
std::map<std::string, std::string> bankRecipe()
{
    std::map<std::string, std::string> recipe;
    for (auto const& [name, frequency] : toneFrequencies()) {
        // The same expression on both sides of the bar gives two equal channels. For summer.m4a
        // the sine's argument becomes 2*PI*440.000000*t.
        std::string const tone = "0.25*sin(2*PI*" + std::to_string(frequency) + "*t)";
        recipe[name] = "-f lavfi -i \"aevalsrc=" + tone + "|" + tone + ":s=48000:d=2\" -c:a aac -b:a 96k";
    }
    for (int n = 1; n <= recordings::clapCount; ++n) {
        // The burst decays with a time constant of 1.2 s: after 6 s the factor is exp(-5), about
        // 0.007, so a clap has all but died away when its file ends.
        std::string const clap = "0.9*sin(2*PI*80*t)*exp(-t/1.2)";
        recipe[std::string(recordings::clapFile(n))] = "-f lavfi -i \"aevalsrc=" + clap + "|" + clap
            + ":s=48000:d=" + std::to_string(FixtureBank::clapSeconds) + "\" -c:a aac -b:a 96k";
    }
    return recipe;
}

fs::path makeBank()
{
    auto const recipe = bankRecipe();
    std::string everything;
    // The map iterates in key order, so an unchanged recipe yields the same text, and changing one
    // argument changes the text that is hashed.
    for (auto const& [name, arguments] : recipe)
        everything += name + ":" + arguments + "\n";
    char hash[32];
    std::snprintf(hash, sizeof hash, "-%016zx", std::hash<std::string> {}(everything));
    fs::path const dir = fixtureRoot() / ("engine-bank" + std::string(hash));
    if (holdsBank(dir))
        return dir;
    fs::path const building = fixtureRoot() / (dir.filename().string() + ".building-" + std::to_string(::getpid()));
    fs::create_directories(building);
    for (auto const& [name, arguments] : recipe)
        run("ffmpeg -nostdin -v error -y " + arguments + " \"" + (building / name).string() + "\"");
    return publish(building, dir);
}

}

fs::path const& FixtureBank::directory()
{
    // Made at the first call and kept for the process, so later calls neither hash the recipe nor
    // look at the disk.
    static fs::path const dir = makeBank();
    return dir;
}

// Covers the tone table alone: a clap file such as thunder1.m4a is not in it, and at() throws
// std::out_of_range.
double FixtureBank::frequencyOf(std::string const& fileName)
{
    return toneFrequencies().at(fileName);
}

fs::path fixtureBankWithout(std::vector<std::string> const& missing)
{
    // The full bank's name carries the recipe hash, so a changed recipe also gets new reduced
    // copies. The missing names follow in the order given; the same files in another order make a
    // second folder.
    std::string name = FixtureBank::directory().filename().string() + "-without";
    for (auto const& file : missing)
        name += "-" + file;
    fs::path const dir = fixtureRoot() / name;
    if (holdsBank(dir, missing))
        return dir;
    fs::path const building = fixtureRoot() / (name + ".building-" + std::to_string(::getpid()));
    fs::create_directories(building);
    for (auto const& entry : fs::directory_iterator(FixtureBank::directory()))
        if (std::find(missing.begin(), missing.end(), entry.path().filename().string()) == missing.end())
            fs::copy_file(entry.path(), building / entry.path().filename(), fs::copy_options::overwrite_existing);
    return publish(building, dir);
}

// Initialisation follows the order of declaration in the class: the loop must exist before the
// audio system, and ownStore before the store reference that may be bound to it. A store passed in
// stays the caller's and must outlive the engine.
Engine::Engine(fs::path resources, std::uint64_t seed, platform::SettingsStore* externalStore,
    platform::AudioOutputChoice output, bool masterVolume)
    : system(loop, std::move(output))
    , ownStore(externalStore ? nullptr : std::make_unique<platform::SettingsStore>())
    , store(externalStore ? *externalStore : *ownStore)
    , random(platform::makeSeededRandom(seed))
{
    // The wall clock handed to the delegate is this origin plus the manual clock, so advancing by
    // 60 moves both on by 60 s. Changing wallTime after construction has no effect on it.
    wallOrigin = wallTime;
    delegate = std::make_unique<AppDelegate>(AppDelegate::Environment {
        .loop = loop,
        .store = store,
        .random = *random,
        .makePlayer = [this](fs::path const& path) { return platform::AudioPlayer::create(system, path); },
        .resourcePath = std::move(resources),
        .session = &system.session(),
        .analytics = nullptr,
        .wallClock = [this] { return wallOrigin + clock.now(); },
        .masterVolume = masterVolume ? platform::MasterVolume::of(system) : platform::MasterVolume(),
    });
}

// The delegate goes first, while the loop, store, random source and audio system it was given
// still exist. If a test has already reset it, this does nothing.
Engine::~Engine()
{
    delegate.reset();
}

void Engine::pick(int kind)
{
    pickStorm(*delegate, store, kind);
}

}
