// Settings files no user writes on purpose: nested a hundred thousand deep, a FIFO, the debris
// of a killed write, a folder that refuses the last save.
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "StoreFixture.h"

namespace nimbrel::platform::testing {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

namespace {

// What a clean start with an unusable file leaves: the file moved aside, one line, defaults.
void expectMovedAsideWithOneLine(
    std::filesystem::path const& directory, support::LogCapture const& logged, char const* problem)
{
    auto const names = listDirectory(directory);
    ASSERT_THAT(names, SizeIs(2));
    EXPECT_EQ(names[0], "settings.json");
    EXPECT_THAT(names[1], MatchesRegex(R"(settings\.json\.corrupt-[0-9]{8}T[0-9]{6}Z)"));
    EXPECT_THAT(logged.lines(), ElementsAre(AllOf(HasSubstr(problem), HasSubstr("starting from default settings"))));
}

}

TEST_F(StoreFileTest, AFileNestedAHundredThousandDeepIsMovedAsideWithoutRecursing)
{
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "{\"a\":";
    nested += "1" + std::string(100000, '}');
    writeFile(file, nested);

    {
        SettingsStore store(file);
        EXPECT_FALSE(store.hasKey("a"));
        store.setInteger(2, "currentStorm");
    }

    expectMovedAsideWithOneLine(directory.path(), logged, "holds a nested value");
    EXPECT_EQ(readFile(file), "{\n  \"currentStorm\": 2\n}\n");
}

TEST_F(StoreFileTest, AFifoInPlaceOfTheFileDoesNotHoldUpTheStart)
{
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);

    auto opening = std::async(std::launch::async, [this] {
        SettingsStore store(file);
        store.setBool(true, "firstRun");
    });
    if (opening.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Release the blocked reader so that the test ends with a failure rather than a hang.
        int const writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        opening.wait();
        if (writer >= 0)
            ::close(writer);
        FAIL() << "opening the store waited on the FIFO";
    }

    expectMovedAsideWithOneLine(directory.path(), logged, "is not a regular file");
    auto const names = listDirectory(directory.path());
    struct stat info { };
    ASSERT_EQ(::lstat((directory.path() / names[1]).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(StoreFileTest, TemporaryFilesOfAKilledWriteAreRemovedAtTheNextStart)
{
    writeFile(file, R"({"currentStorm": 3})");
    writeFile(directory.path() / "settings.json.tmp-a1B2c3", R"({"currentStorm": 4})");
    writeFile(directory.path() / "settings.json.tmp-Zz9yY8", "{\"curr");
    // Not of the writer's pattern: left alone.
    writeFile(directory.path() / "settings.json.tmp-mine", "notes");
    writeFile(directory.path() / "other.json.tmp-a1B2c3", "{}");

    SettingsStore store(file);

    EXPECT_EQ(store.integerForKey("currentStorm"), 3);
    EXPECT_THAT(listDirectory(directory.path()),
        ElementsAre("other.json.tmp-a1B2c3", "settings.json", "settings.json.tmp-mine"));
}

TEST_F(StoreFileTest, AFinalSaveThatFailsSaysSoEvenAfterEarlierFailures)
{
    auto const blocker = blockTheFolder();

    SettingsStore store(file);
    store.setFloat(0.25, "rp1");
    EXPECT_FALSE(store.synchronize()); // logged once, as any failing write
    store.setFloat(0.5, "rp1");
    EXPECT_FALSE(store.close());
    store.setFloat(0.75, "rp1"); // after the last write: kept in memory, nothing more is tried

    ASSERT_THAT(logged.lines(), SizeIs(2));
    EXPECT_THAT(logged.lines()[1],
        AllOf(HasSubstr("Could not save settings to " + file.string() + " at exit"), HasSubstr(blocker.string()),
            HasSubstr("lost")));
    EXPECT_EQ(store.floatForKey("rp1"), 0.75);
}

}
