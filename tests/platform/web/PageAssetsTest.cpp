#include "platform/web/RenderServer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace nimbrel::web {
namespace {

namespace fs = std::filesystem;

// The page is found beside the executable's folder in a build tree (bin/../page) and under
// share/nimbrel/page in an installed one; a folder without index.html is no page.
TEST(PageAssetsTest, FoundInTheBuildTreeAndTheInstalledTree)
{
    fs::path const base = fs::temp_directory_path() / ("nimbrel-page-assets-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "bin");
    EXPECT_EQ(findPageAssets(base / "bin"), fs::path());

    fs::create_directories(base / "share" / "nimbrel" / "page");
    EXPECT_EQ(findPageAssets(base / "bin"), fs::path()) << "a folder without index.html";
    std::ofstream(base / "share" / "nimbrel" / "page" / "index.html") << "<!doctype html>";
    EXPECT_EQ(findPageAssets(base / "bin"), base / "share" / "nimbrel" / "page");

    fs::create_directories(base / "page");
    std::ofstream(base / "page" / "index.html") << "<!doctype html>";
    EXPECT_EQ(findPageAssets(base / "bin"), base / "page") << "the build tree's copy comes first";
    fs::remove_all(base);
}

}
}
