// The app's standard output and error as a hostile terminal leaves them: a pipe whose reader has
// gone (`nimbrel run | head -3`) and a pipe nobody reads (a paused pager). A flood of slider moves
// on the page must neither kill the app nor stall its main thread.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <string>
#include <unistd.h>

#include "../platform/store/StoreFixture.h"
#include "app/NimbrelProcess.h"
#include "app/PageSession.h"

namespace nimbrel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Enough to fill the pipe twice over: with --verbose each move writes a "volume = " line,
// and the test's pipes hold two pages (see shrinkPipe).
constexpr int sliderMoves = 1'000;

// A pipe of two pages: it fills after ~450 lines, as the default 64 KiB pipe does after ~3,600,
// at a tenth of the moves (each costs ~3 ms in the sanitized build). Not one page: a pipe of one
// buffer reports itself full as soon as anything is in it.
void shrinkPipe(int fd)
{
    ::fcntl(fd, F_SETPIPE_SZ, 8192);
}

// A data folder past the first start, so the main screen (with its volume panel) is the one shown.
struct MainScreenDataFolder {
    platform::testing::TemporaryDirectory directory;
    MainScreenDataFolder()
    {
        platform::testing::writeFile(directory.path() / "settings.json", R"({"firstRun": true})");
    }
    std::string path() const { return directory.path().string(); }
};

// Moves the rain volume slider `sliderMoves` times, a ping after every 250: false as soon as
// the app stops answering.
bool floodTheVolumeSlider(PageSession& page, int slider)
{
    for (int move = 0; move < sliderMoves; ++move) {
        page.moveSlider(slider, 1 + move % 100);
        if (move % 250 == 249 && !page.ping())
            return false;
    }
    return page.ping();
}

TEST(BlockedOutput, AReaderThatHasGoneDoesNotKillTheApp)
{
    int deadPipe[2];
    ASSERT_EQ(::pipe2(deadPipe, O_CLOEXEC), 0);
    shrinkPipe(deadPipe[1]);
    ::close(deadPipe[0]); // standard output's reader is gone before the app writes anything
    MainScreenDataFolder data;
    auto const port = freeLoopbackPort();
    Nimbrel nimbrel({ "run", "--verbose", "--data-dir", data.path(), "--port", std::to_string(port), "--audio-out",
                        "null", "--no-mpris" },
        deadPipe[1]);
    ::close(deadPipe[1]);
    ASSERT_TRUE(nimbrel.waitForOutput("is running")) << nimbrel.output();
    nimbrel.closeOutput(); // and now standard error's reader too

    PageSession page(port);
    ASSERT_TRUE(page.connected());
    int slider = 0;
    ASSERT_EQ(openRainVolume(page, slider), "");
    EXPECT_TRUE(floodTheVolumeSlider(page, slider));
    EXPECT_TRUE(nimbrel.isRunning());

    nimbrel.signal(SIGTERM);
    EXPECT_EQ(nimbrel.wait(), 0); // the final save ran
    EXPECT_THAT(
        platform::testing::readFile(data.directory.path() / "settings.json"), HasSubstr("\"rainVolume\": 100.0"));
}

TEST(BlockedOutput, APipeNobodyReadsDoesNotStallTheAppAndTheDropsAreCounted)
{
    MainScreenDataFolder data;
    auto const port = freeLoopbackPort();
    Nimbrel nimbrel({ "run", "--verbose", "--data-dir", data.path(), "--port", std::to_string(port), "--audio-out",
        "null", "--no-mpris" });
    ASSERT_TRUE(nimbrel.waitForOutput("is running")) << nimbrel.output();
    ASSERT_TRUE(nimbrel.shrinkOutput()) << std::strerror(errno);

    // From here nothing reads the pipe: a "volume = " line per move fills it.
    PageSession page(port);
    ASSERT_TRUE(page.connected());
    int slider = 0;
    ASSERT_EQ(openRainVolume(page, slider), "");
    EXPECT_TRUE(floodTheVolumeSlider(page, slider));
    EXPECT_TRUE(nimbrel.isRunning());

    // Read again: the next line is preceded by how many were dropped.
    nimbrel.readAvailable();
    page.moveSlider(slider, 42.5); // a value the flood did not send
    ASSERT_TRUE(page.ping());
    EXPECT_TRUE(nimbrel.waitForOutput("volume = 0.425000"));
    EXPECT_THAT(nimbrel.output(), HasSubstr("lines of output dropped: nothing was reading it)\nvolume = 0.425000"));

    nimbrel.signal(SIGTERM);
    EXPECT_EQ(nimbrel.wait(), 0);
}

// Without --verbose, a slider's every value is not written at all: `nimbrel run` in a terminal
// shows the page's address, the storm and problems, not a line per event.
TEST(BlockedOutput, PerEventLinesAreWrittenOnlyWhenVerbose)
{
    MainScreenDataFolder data;
    auto const port = freeLoopbackPort();
    Nimbrel nimbrel({ "run", "--data-dir", data.path(), "--port", std::to_string(port), "--audio-out", "null",
        "--no-mpris", "--storm", "heavy" });
    ASSERT_TRUE(nimbrel.waitForOutput("is running")) << nimbrel.output();
    PageSession page(port);
    ASSERT_TRUE(page.connected());
    int slider = 0;
    ASSERT_EQ(openRainVolume(page, slider), "");
    for (int move = 1; move <= 10; ++move)
        page.moveSlider(slider, move);
    ASSERT_TRUE(page.ping());
    nimbrel.signal(SIGTERM);
    EXPECT_EQ(nimbrel.wait(), 0);
    EXPECT_THAT(nimbrel.output(), HasSubstr("Nimbrel's page: http://127.0.0.1:"));
    EXPECT_THAT(nimbrel.output(), HasSubstr("Playing the heavy storm"));
    for (char const* perEvent : { "volume = ", "int vol = ", "in this loop" })
        EXPECT_THAT(nimbrel.output(), Not(HasSubstr(perEvent)));
}

}
}
