/*
 * Checks how a settings store gets its values to and from a JSON file. Changes stay in memory
 * until synchronize, a delayed write on the run loop, or the store's destruction saves them
 * through a temporary file that is renamed over the old one. An unusable file is moved aside at
 * opening and the store starts empty, while a failed write keeps the changes for another try. The
 * tests look at the file, the folder listing and the captured log lines, so the scope in which a
 * store lives matters: leaving it may write.
 */
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "StoreFixture.h"
#include "platform/runloop/RunLoop.h"
#include "platform/store/SettingsFile.h"

namespace nimbrel::platform::testing {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

// Reads the file without going through a store. A missing or malformed file makes the parser
// throw, which fails the calling test.
nlohmann::json onDisk(std::filesystem::path const& file)
{
    return nlohmann::json::parse(readFile(file));
}

TEST_F(StoreFileTest, SettingsPersistAcrossReopening)
{
    {
        SettingsStore store(file);
        store.setInteger(3, "currentStorm");
        store.setFloat(90, "rainVolume");
        store.setBool(true, "firstRun");
        store.setInteger(5, "removed");
        store.remove("removed");
    } // a clean exit writes what was never synchronised

    // Opened only after the first store has gone, since it was that store's destruction that wrote
    // the file.
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.integerForKey("currentStorm"), 3);
    EXPECT_EQ(reopened.floatForKey("rainVolume"), 90.0);
    EXPECT_TRUE(reopened.boolForKey("firstRun"));
    EXPECT_FALSE(reopened.hasKey("removed"));
    // Keys are written in sorted order, whatever the order of the calls, and a float keeps its
    // decimal part so that it reads back as a float and not as an integer.
    EXPECT_EQ(readFile(file), "{\n  \"currentStorm\": 3,\n  \"firstRun\": true,\n  \"rainVolume\": 90.0\n}\n");
}

TEST_F(StoreFileTest, AMissingFileIsAFreshStartAndNothingIsWrittenUntilAChange)
{
    auto const nested = directory.path() / "config" / "nimbrel" / "settings.json";
    {
        SettingsStore store(nested);
        EXPECT_FALSE(store.hasKey("currentStorm"));
        // With no change there is nothing to write, which counts as success and does not even
        // create the folders.
        EXPECT_TRUE(store.synchronize());
        EXPECT_FALSE(std::filesystem::exists(nested));
        store.setInteger(1, "currentStorm");
        EXPECT_TRUE(store.synchronize()); // creates the folders on the way
    }
    EXPECT_EQ(onDisk(nested)["currentStorm"], 1);
    EXPECT_THAT(logged.lines(), IsEmpty());
}

TEST_F(StoreFileTest, TheDiskIsLeftAloneWhenNothingChanged)
{
    // Declared before the store so that it outlives it: a write made during destruction would
    // still call the hook, which refers to this counter.
    int writes = 0;
    SettingsStore store(file);
    // The hook runs once per write, when the temporary file is complete and before it replaces the
    // real one. Returning true lets the write go on, so counting the calls counts the writes.
    store.setBeforeReplaceHook([&](auto const&) {
        ++writes;
        return true;
    });
    store.setInteger(3, "currentStorm");
    store.setFloat(0.5, "rp1");
    ASSERT_TRUE(store.synchronize());
    ASSERT_EQ(writes, 1);

    store.setInteger(3, "currentStorm"); // the same values again
    store.setFloat(0.5, "rp1");
    store.remove("absent");
    EXPECT_TRUE(store.synchronize());
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(writes, 1);

    // The stored value goes from the integer 3 to the float 3.0. Comparing by number alone would
    // miss this and leave the old type on disk.
    store.setFloat(3, "currentStorm"); // the same number as another type is a change
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(writes, 2);
}

// Adds a run loop on a manual clock, so that delayed writes happen at chosen moments. The clock is
// declared before the loop that refers to it, and a store held in a test's local variable is gone
// before either.
class DebouncedStoreTest : public StoreFileTest {
protected:
    ManualClock clock;
    RunLoop loop { clock };
    int writes = 0;

    std::unique_ptr<SettingsStore> openStore()
    {
        auto store = std::make_unique<SettingsStore>(file, &loop);
        store->setBeforeReplaceHook([this](auto const&) {
            ++writes;
            return true;
        });
        return store;
    }
};

TEST_F(DebouncedStoreTest, UnsynchronisedChangesReachTheDiskOneSecondAfterTheFirst)
{
    auto store = openStore();
    store->setFloat(50, "rainVolume");
    clock.advance(0.5);
    // The second change does not push the write back. The first came at 0, so the write stays due
    // at 1.0: nothing is on disk at 0.999, and at 1.0 a single write carries the newer value, 60.
    store->setFloat(60, "rainVolume");

    clock.advance(0.499);
    EXPECT_FALSE(std::filesystem::exists(file));

    clock.advance(0.001);
    EXPECT_EQ(onDisk(file)["rainVolume"], 60.0);
    EXPECT_EQ(writes, 1);

    clock.advance(5.0); // nothing more to write
    EXPECT_EQ(writes, 1);
    // Once a write is done, the next change starts a new delay: made at 6.0, it is on disk by 7.0.
    store->setFloat(70, "rainVolume");
    clock.advance(1.0);
    EXPECT_EQ(onDisk(file)["rainVolume"], 70.0);
    EXPECT_EQ(writes, 2);
}

TEST_F(DebouncedStoreTest, WritesDuringADragStillReachTheDisk)
{
    auto store = openStore();
    // Default-mode timers wait while tracking, so the delayed write has to be scheduled in a mode
    // that still runs here; otherwise a long drag would put off saving.
    loop.setMode(RunLoopMode::Tracking);
    store->setFloat(20, "rainVolume");

    clock.advance(1.0);

    EXPECT_EQ(onDisk(file)["rainVolume"], 20.0);
}

TEST_F(DebouncedStoreTest, SynchronizeWritesAtOnceAndTheDebounceThenHasNothingToDo)
{
    auto store = openStore();
    store->setBool(true, "timerInOperation");
    EXPECT_TRUE(store->synchronize());
    EXPECT_TRUE(onDisk(file)["timerInOperation"]);

    // Passes the date at which the delayed write would have come. The count stays at 1 because
    // synchronize left no unsaved change.
    clock.advance(2.0);
    EXPECT_EQ(writes, 1);
}

TEST_F(StoreFileTest, ACrashBeforeTheRenameLeavesThePreviousFileIntact)
{
    SettingsStore store(file);
    store.setInteger(1, "currentStorm");
    store.setFloat(90, "rainVolume");
    ASSERT_TRUE(store.synchronize());
    auto const before = readFile(file);

    std::filesystem::path abandoned;
    store.setBeforeReplaceHook([&](std::filesystem::path const& temporary) {
        abandoned = temporary;
        // Returning false abandons the write before the rename and leaves the temporary file where
        // it is.
        return false; // the process dies here
    });
    store.setInteger(4, "currentStorm");
    store.remove("rainVolume");
    EXPECT_FALSE(store.synchronize());

    // The new contents were complete in the temporary file, beside the untouched original.
    EXPECT_EQ(abandoned.parent_path(), file.parent_path());
    // Read before another store opens the same path, because opening removes temporary files left
    // by earlier writes.
    EXPECT_EQ(onDisk(abandoned)["currentStorm"], 4);
    EXPECT_EQ(readFile(file), before);
    {
        // This second store changes nothing, so its destruction does not write and the file still
        // holds the old values for the checks below.
        SettingsStore afterCrash(file);
        EXPECT_EQ(afterCrash.integerForKey("currentStorm"), 1);
        EXPECT_EQ(afterCrash.floatForKey("rainVolume"), 90.0);
    }

    // The store stayed dirty: the next write goes through.
    store.setBeforeReplaceHook({});
    // No value has been set since the abandoned write, so success with new contents on disk shows
    // that the failure did not mark the changes as saved.
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(onDisk(file), nlohmann::json::parse(R"({"currentStorm": 4})"));
}

// One unusable file. The name becomes part of the test's name, so it may hold only letters and
// digits, and the contents end at the first null character.
struct BadFile {
    char const* name;
    char const* contents;
    char const* problem; // what the log line says about it
};

class CorruptFileTest : public StoreFileTest, public ::testing::WithParamInterface<BadFile> { };

TEST_P(CorruptFileTest, IsMovedAsideAndTheStoreStartsFromDefaults)
{
    writeFile(file, GetParam().contents);

    {
        SettingsStore store(file);
        // Nothing is salvaged: the nested-object case holds a perfectly good currentStorm of 3,
        // yet the key must be absent there too.
        EXPECT_FALSE(store.hasKey("currentStorm"));
        EXPECT_EQ(store.integerForKey("currentStorm"), 0);
        // A change is needed for the store to write on destruction; without it the folder would
        // hold only the copy moved aside.
        store.setInteger(2, "currentStorm");
    }

    auto const names = listDirectory(directory.path());
    ASSERT_THAT(names, SizeIs(2));
    EXPECT_THAT(names[0], "settings.json");
    EXPECT_THAT(names[1], MatchesRegex(R"(settings\.json\.corrupt-[0-9]{8}T[0-9]{6}Z)"));
    EXPECT_EQ(readFile(directory.path() / names[1]), GetParam().contents); // byte for byte
    EXPECT_EQ(onDisk(file)["currentStorm"], 2);
    ASSERT_THAT(logged.lines(), SizeIs(1));
    EXPECT_THAT(logged.lines()[0],
        AllOf(HasSubstr(file.string()), HasSubstr(GetParam().problem),
            HasSubstr((directory.path() / names[1]).string()), HasSubstr("starting from default settings")));
}

// The problems fall into three groups: text that does not parse, valid JSON whose top level is not
// an object, and an object with a value that is itself an object or array. A new case needs the
// wording of its group.
INSTANTIATE_TEST_SUITE_P(SettingsStore, CorruptFileTest,
    ::testing::Values(BadFile { "Empty", "", "not valid JSON" },
        BadFile { "Truncated", "{\n  \"currentStorm\": 3,\n  \"rainVol", "not valid JSON" },
        BadFile { "NotJson", "currentStorm=3\n", "not valid JSON" },
        BadFile { "TrailingGarbage", "{\"currentStorm\": 3} }", "not valid JSON" },
        BadFile { "InvalidUtf8", "{\"currentStorm\": \"\xff\xfe\"}", "not valid JSON" },
        BadFile { "AnArray", "[3, 90.0]", "holds a JSON array" }, BadFile { "ANumber", "3", "holds a JSON number" },
        BadFile { "Null", "null", "holds a JSON null" },
        BadFile { "NestedObject", "{\"currentStorm\": 3, \"a\": {\"b\": 1}}", "holds a nested value" },
        BadFile { "NestedArray", "{\"a\": [1, 2]}", "holds a nested value" }),
    [](auto const& param) { return std::string(param.param.name); });

TEST_F(StoreFileTest, AFolderInPlaceOfTheFileIsMovedAsideToo)
{
    std::filesystem::create_directory(file);
    writeFile(file / "inside", "kept");

    {
        SettingsStore store(file);
        store.setBool(true, "firstRun");
    }

    auto const names = listDirectory(directory.path());
    ASSERT_THAT(names, SizeIs(2));
    // The folder is renamed as a whole, so what was inside is found under the new name.
    EXPECT_EQ(readFile(directory.path() / names[1] / "inside"), "kept");
    EXPECT_TRUE(onDisk(file)["firstRun"]);
    EXPECT_THAT(logged.lines(), ElementsAre(HasSubstr("is not a regular file")));
}

TEST_F(StoreFileTest, RepeatedCorruptionNeverOverwritesAnEarlierCopy)
{
    // The passes normally fall within the same second, so a time stamp alone would give the copies
    // equal names. The store has to find a free name each time for all three to survive.
    for (char const* contents : { "{broken one", "{broken two", "{broken three" }) {
        writeFile(file, contents);
        SettingsStore store(file);
    }

    auto names = listDirectory(directory.path());
    ASSERT_THAT(names, SizeIs(3)); // nothing was written, so no new settings.json
    std::vector<std::string> kept;
    for (auto const& name : names)
        kept.push_back(readFile(directory.path() / name));
    // The contents are compared in sorted order, so the test does not depend on how the copies are
    // named.
    std::sort(kept.begin(), kept.end());
    EXPECT_THAT(kept, ElementsAre("{broken one", "{broken three", "{broken two"));
}

// A file damaged at every start (a broken sync tool) must not fill the folder with copies: the
// newest few stay, in the order they were moved aside, also when a dozen land in one second and
// their names run past "-9"; the user's own files and a folder moved aside are left alone.
TEST_F(StoreFileTest, OnlyTheNewestCopiesMovedAsideAreKept)
{
    // Both names start like those of the store's own copies, so clearing out by prefix alone would
    // delete them.
    std::filesystem::create_directory(directory.path() / "settings.json.corrupt-19990101T000000Z-folder");
    writeFile(directory.path() / "settings.json.corrupt-notes", "the user's own");
    int const rounds = 12;
    for (int round = 1; round <= rounds; ++round) {
        writeFile(file, "{broken " + std::to_string(round));
        SettingsStore store(file);
    }

    std::vector<std::string> kept;
    // The folder placed there at the start cannot be read as a file, so it is skipped here and
    // checked separately.
    for (auto const& name : listDirectory(directory.path()))
        if (std::filesystem::is_regular_file(directory.path() / name))
            kept.push_back(readFile(directory.path() / name));
    // The sort is by character, which puts "{broken 10" before "{broken 8". What remains is rounds
    // 8 to 12, the newest five of twelve, and the user's file.
    std::sort(kept.begin(), kept.end());
    EXPECT_THAT(
        kept, ElementsAre("the user's own", "{broken 10", "{broken 11", "{broken 12", "{broken 8", "{broken 9"));
    EXPECT_TRUE(std::filesystem::is_directory(directory.path() / "settings.json.corrupt-19990101T000000Z-folder"));
    // Ties the expected list to the constant: changing the number of copies kept stops the build
    // here until the list is changed as well.
    static_assert(keptCopiesMovedAside == 5);
}

TEST_F(DebouncedStoreTest, AnUnwritableFolderIsLoggedOnceAndTheWriteIsRetried)
{
    // A file where the settings folder should be: no user, not even root, can write there.
    auto const blocker = blockTheFolder();

    auto store = openStore();
    EXPECT_THAT(logged.lines(), IsEmpty());
    store->setInteger(3, "currentStorm");
    // The delayed write makes the first failing attempt and logs it. The explicit synchronize and
    // whatever retries fall in the next ten seconds fail too, but must add no line.
    clock.advance(1.0);
    EXPECT_FALSE(store->synchronize());
    clock.advance(10.0);

    // Running on: the value is there for every reader, and one line said what went wrong.
    EXPECT_EQ(store->integerForKey("currentStorm"), 3);
    ASSERT_THAT(logged.lines(), SizeIs(1));
    EXPECT_THAT(logged.lines()[0],
        AllOf(HasSubstr("Could not save settings to " + file.string()), HasSubstr(blocker.string()),
            HasSubstr("retrying")));

    // Once the folder can be made, a retry writes without being asked.
    std::filesystem::remove(blocker);
    // The wait only has to be longer than the pause between retries. The success is logged as
    // well, which closes the earlier complaint.
    clock.advance(60.0);
    EXPECT_EQ(onDisk(file)["currentStorm"], 3);
    EXPECT_THAT(logged.lines(), ElementsAre(HasSubstr("Could not save"), HasSubstr("Saved settings to")));
}

TEST_F(StoreFileTest, WithoutARunLoopAFailedWriteIsRetriedAtTheNextSynchronize)
{
    auto const blocker = blockTheFolder();

    SettingsStore store(file);
    store.setFloat(0.25, "rp1");
    EXPECT_FALSE(store.synchronize());
    // No run loop means no timer to retry, so only these calls try again. The second failure is
    // silent, which leaves two lines in all: the first failure and the later success.
    EXPECT_FALSE(store.synchronize());
    std::filesystem::remove(blocker);
    EXPECT_TRUE(store.synchronize());

    EXPECT_EQ(onDisk(file)["rp1"], 0.25);
    EXPECT_THAT(logged.lines(), SizeIs(2));
}

TEST_F(StoreFileTest, AFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    writeFile(file, "{corrupt");
    // Without write permission the folder can still be listed and the file read, but nothing in it
    // can be renamed or created. Both moving the file aside and saving therefore fail.
    std::filesystem::permissions(
        directory.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    {
        SettingsStore store(file);
        store.setInteger(1, "currentStorm");
        EXPECT_FALSE(store.synchronize());
        EXPECT_EQ(readFile(file), "{corrupt");
    }
    // Restored only after the store has gone, so that its last save fails too and gives the third
    // log line. The folder also has to be writable again before its contents can be deleted.
    std::filesystem::permissions(directory.path(), std::filesystem::perms::owner_all);

    EXPECT_EQ(readFile(file), "{corrupt");
    EXPECT_THAT(logged.lines(),
        ElementsAre(HasSubstr("could not be moved aside"), HasSubstr("Could not save"), HasSubstr("at exit")));
}

TEST(DefaultSettingsFile, FollowsDataDirThenXdgConfigHomeThenHome)
{
    // Copies the value into a string, because a pointer from getenv may no longer be valid once
    // setenv changes the variable. An unset variable is kept apart from an empty one.
    auto const saved = [](char const* name) -> std::optional<std::string> {
        char const* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto const xdg = saved("XDG_CONFIG_HOME");
    auto const home = saved("HOME");

    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    ::setenv("HOME", "/home/someone", 1);
    // A given data folder wins over both variables and holds the file directly, without a nimbrel
    // folder in between.
    EXPECT_EQ(defaultSettingsFile("/data"), "/data/settings.json");
    EXPECT_EQ(defaultSettingsFile(), "/xdg/nimbrel/settings.json");
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    // A relative XDG_CONFIG_HOME is treated as if it were unset, so the path falls back to .config
    // under HOME.
    EXPECT_EQ(defaultSettingsFile(), "/home/someone/.config/nimbrel/settings.json");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(defaultSettingsFile(), "/home/someone/.config/nimbrel/settings.json");

    auto restore = [](char const* name, std::optional<std::string> const& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    };
    // The environment belongs to the whole process, so later tests would see the made-up paths.
    // The checks above are EXPECTs, which do not leave the test on failure, so these lines are
    // still reached.
    restore("XDG_CONFIG_HOME", xdg);
    restore("HOME", home);
}

}
