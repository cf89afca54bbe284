// Two apps on one data folder would each save over the other's settings. The second start is
// refused with where the first one is; an offline render may read the folder beside it.
#include <gmock/gmock.h>
#include <string>

#include "../platform/store/StoreFixture.h"
#include "app/NimbrelProcess.h"
#include "platform/store/DataFolderLock.h"

namespace nimbrel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The page address a running `nimbrel` printed.
std::string printedAddress(std::string const& output)
{
    std::string const label = "Nimbrel's page: ";
    auto const at = output.find(label);
    if (at == std::string::npos)
        return {};
    auto const start = at + label.size();
    return output.substr(start, output.find('\n', start) - start);
}

TEST(DataFolderLock, ASecondAppOnTheSameFolderIsRefusedWithTheFirstOnesAddress)
{
    platform::testing::TemporaryDirectory data;
    Nimbrel first({ "run", "--data-dir", data.path().string(), "--port", "0", "--audio-out", "null", "--no-mpris" });
    ASSERT_TRUE(first.waitForOutput("is running")) << first.output();
    std::string const address = printedAddress(first.output());
    ASSERT_THAT(address, HasSubstr("http://127.0.0.1:"));

    Nimbrel second({ "run", "--data-dir", data.path().string(), "--port", "0", "--audio-out", "null", "--no-mpris" });
    EXPECT_EQ(second.wait(), 1);
    EXPECT_THAT(second.output(), HasSubstr("Nimbrel is already running with " + data.path().string()));
    EXPECT_THAT(second.output(), HasSubstr(address));
    EXPECT_THAT(second.output(), Not(HasSubstr("Nimbrel's page")));

    // A render reads the same folder beside it and leaves the settings file as the app has it.
    auto const before = platform::testing::readFile(data.path() / "settings.json");
    auto const out = (data.path() / "beside.wav").string();
    Nimbrel render({ "render", "--data-dir", data.path().string(), "--storm", "heavy", "--duration", "1", "--volume",
        "20", "-o", out });
    EXPECT_EQ(render.wait(), 0) << render.output();
    EXPECT_EQ(platform::testing::readFile(data.path() / "settings.json"), before);

    // Once the first has ended, the folder is free again (its lock file stays, empty).
    first.signal(SIGTERM);
    ASSERT_EQ(first.wait(), 0);
    EXPECT_EQ(platform::testing::readFile(data.path() / platform::DataFolderLock::fileName), "");
    Nimbrel third({ "run", "--data-dir", data.path().string(), "--port", "0", "--audio-out", "null", "--no-mpris" });
    EXPECT_TRUE(third.waitForOutput("is running")) << third.output();
    third.signal(SIGTERM);
    EXPECT_EQ(third.wait(), 0);
}

}
}
