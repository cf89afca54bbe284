// How `nimbrel run` ends on each signal a desktop sends it: a change made a moment before must
// reach the settings file whether the terminal was closed (SIGHUP), the session ended (SIGTERM)
// or the user pressed Ctrl+C (SIGINT).
#include <csignal>
#include <gmock/gmock.h>
#include <string>

#include "../platform/store/StoreFixture.h"
#include "app/NimbrelProcess.h"
#include "app/PageSession.h"

namespace nimbrel::testing {
namespace {

using ::testing::HasSubstr;

class StopSignalTest : public ::testing::TestWithParam<int> { };

TEST_P(StopSignalTest, AChangeJustMadeIsSavedAndTheExitIsClean)
{
    platform::testing::TemporaryDirectory data;
    platform::testing::writeFile(data.path() / "settings.json", R"({"firstRun": true})");
    auto const port = freeLoopbackPort();
    Nimbrel nimbrel({ "run", "--data-dir", data.path().string(), "--port", std::to_string(port), "--audio-out", "null",
        "--no-mpris" });
    ASSERT_TRUE(nimbrel.waitForOutput("is running")) << nimbrel.output();
    PageSession page(port);
    ASSERT_TRUE(page.connected());
    int slider = 0;
    ASSERT_EQ(openRainVolume(page, slider), "");

    // SIGUSR1 means nothing to Nimbrel: it is ignored, not the end of the app.
    nimbrel.signal(SIGUSR1);
    page.moveSlider(slider, 37);
    ASSERT_TRUE(page.ping()); // the change is made; the debounced save is a second away

    nimbrel.signal(GetParam());
    EXPECT_EQ(nimbrel.wait(), 0) << nimbrel.output();
    EXPECT_THAT(nimbrel.output(), HasSubstr("stopping"));
    EXPECT_THAT(platform::testing::readFile(data.path() / "settings.json"), HasSubstr("\"rainVolume\": 37.0"));
}

INSTANTIATE_TEST_SUITE_P(Run, StopSignalTest, ::testing::Values(SIGHUP, SIGTERM, SIGINT),
    [](auto const& param) { return std::string(sigabbrev_np(param.param)); });

}
}
