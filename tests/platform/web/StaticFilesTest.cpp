/*
 * Checks how request URLs map to files under two directory roots, and how file names map to MIME
 * types. Before each lookup test the fixture builds a fresh temporary tree, then constructs the
 * resolver over its web and resources folders; the tree is deleted afterwards. One table drives
 * the resolver through served, missing, forbidden and malformed URLs, and a second test repeats a
 * lookup through a root that is a link. The MIME checks pass bare names and need no fixture.
 */
#include "platform/web/MimeTypes.h"
#include "platform/web/StaticFiles.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace nimbrel::web {
namespace {

namespace fs = std::filesystem;

// Two roots and a secret beside them, with symlinks that stay inside and ones that escape.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name together keep tests running in parallel processes out of
        // each other's tree.
        base = fs::temp_directory_path()
            / ("nimbrel-static-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown can leave a tree under a reused process id, and creating
        // a symlink that already exists throws.
        fs::remove_all(base);
        fs::create_directories(base / "web");
        fs::create_directories(base / "resources" / "www");
        write(base / "web" / "index.html", "<!doctype html>");
        write(base / "web" / "app.js", "export {}");
        write(base / "resources" / "www" / "summer.html", "<p>summer</p>");
        write(base / "resources" / "welcome video.mov", "mov");
        write(base / "secret.txt", "secret");
        // This link leads from resources to the parent of both roots. So
        // /resources/up/web/index.html ends at a file the web root does serve, yet the table
        // expects Forbidden: a URL is held to the root it names.
        fs::create_directory_symlink(base, base / "resources" / "up");
        fs::create_symlink(base / "secret.txt", base / "resources" / "secret-link.txt");
        fs::create_symlink(base / "resources" / "www" / "summer.html", base / "resources" / "alias.html");
        // Built last, so both roots exist by the time the constructor sees them.
        files.emplace(base / "web", base / "resources");
    }
    // remove_all deletes symlinks without following them, so the "up" link back to base causes no
    // loop.
    void TearDown() override { fs::remove_all(base); }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test asks for the file's size. The parent folder must already exist: a failed open is not
    // reported here.
    static void write(fs::path const& path, std::string const& text) { std::ofstream(path) << text; }

    fs::path base;
    // Optional because the roots are known only once SetUp has chosen base.
    std::optional<StaticFiles> files;
};

TEST_F(StaticFilesTest, ServesBothRootsAndNothingElse)
{
    struct Case {
        char const* url;
        FileRefusal refusal;
        char const* file; // relative to base, when served
    };
    // A ".." segment is Forbidden even where it would stay inside the root: /resources/www/..
    // would only lead back to resources. Escapes count as what they decode to, so %2e%2e is
    // refused like a plain "..".
    Case const cases[] = {
        { "/", FileRefusal::None, "web/index.html" },
        { "/app.js", FileRefusal::None, "web/app.js" },
        { "//./app.js", FileRefusal::None, "web/app.js" },
        { "/resources/www/summer.html", FileRefusal::None, "resources/www/summer.html" },
        { "/resources/welcome%20video.mov", FileRefusal::None, "resources/welcome video.mov" },
        { "/resources/alias.html", FileRefusal::None, "resources/www/summer.html" }, // link inside the root
        { "/missing.js", FileRefusal::NotFound, nullptr },
        { "/resources/", FileRefusal::NotFound, nullptr },
        { "/resources/www", FileRefusal::NotFound, nullptr }, // a directory
        // A trailing slash names a folder: a file of that name is not it.
        { "/index.html/", FileRefusal::NotFound, nullptr },
        { "/resources/www/summer.html/", FileRefusal::NotFound, nullptr },
        { "/resources/www/summer.html/.", FileRefusal::NotFound, nullptr },
        // Traversal, in every spelling.
        { "/../secret.txt", FileRefusal::Forbidden, nullptr },
        { "/resources/../secret.txt", FileRefusal::Forbidden, nullptr },
        { "/resources/www/../../secret.txt", FileRefusal::Forbidden, nullptr },
        { "/%2e%2e/secret.txt", FileRefusal::Forbidden, nullptr },
        { "/resources/%2E%2E/secret.txt", FileRefusal::Forbidden, nullptr },
        { "/resources/.%2e/secret.txt", FileRefusal::Forbidden, nullptr },
        { "/resources/www/..", FileRefusal::Forbidden, nullptr },
        { "/..%2fsecret.txt", FileRefusal::BadRequest, nullptr }, // an encoded slash never splits
        { "/resources/www%2f..%2f..%2fsecret.txt", FileRefusal::BadRequest, nullptr },
        // Symlinks leading out of a root.
        { "/resources/up/secret.txt", FileRefusal::Forbidden, nullptr },
        { "/resources/secret-link.txt", FileRefusal::Forbidden, nullptr },
        { "/resources/up/web/index.html", FileRefusal::Forbidden, nullptr },
        // Malformed.
        { "/app.js%00.png", FileRefusal::BadRequest, nullptr },
        { "/app%zz.js", FileRefusal::BadRequest, nullptr },
        { "/app.js%", FileRefusal::BadRequest, nullptr },
        { "/app.js%4", FileRefusal::BadRequest, nullptr },
        { "app.js", FileRefusal::BadRequest, nullptr },
        { "", FileRefusal::BadRequest, nullptr },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        FileLookup const found = files->resolve(c.url);
        EXPECT_EQ(found.refusal, c.refusal);
        if (c.file) {
            // The expected path is canonical because links are resolved in the answer: alias.html
            // must come back as www/summer.html. It also allows for a temporary directory that is
            // itself reached through a link.
            EXPECT_EQ(found.path, fs::canonical(base / c.file));
            EXPECT_EQ(found.size, fs::file_size(base / c.file));
        }
    }
}

TEST_F(StaticFilesTest, ARootThatIsItselfASymlinkStillServes)
{
    // The file's real path lies under resources, not linked-resources, so comparing it with the
    // root as spelled here would wrongly refuse it as an escape.
    fs::create_directory_symlink(base / "resources", base / "linked-resources");
    StaticFiles const linked(base / "web", base / "linked-resources");
    FileLookup const found = linked.resolve("/resources/www/summer.html");
    ASSERT_TRUE(found);
    EXPECT_EQ(found.mimeType, "text/html; charset=utf-8");
}

TEST(MimeTypes, NamesTheTypesThePageAndResourcesUse)
{
    // Extensions match whatever their case (page.CSS), and a name with no extension or an unknown
    // one falls back to application/octet-stream.
    std::pair<char const*, char const*> const cases[] = {
        { "index.html", "text/html; charset=utf-8" },
        { "app.js", "text/javascript; charset=utf-8" },
        { "page.CSS", "text/css; charset=utf-8" },
        { "shareicon.png", "image/png" },
        { "welcomeVideoE.mov", "video/mp4" }, // Chromium plays H.264 .mov only as video/mp4
        { "summer.m4a", "audio/mp4" },
        { "falling boxes.ped", "application/json" },
        { "manifest.webmanifest", "application/manifest+json" }, // a browser reads no other type as a manifest
        { "README", "application/octet-stream" },
        { "archive.tar.gz", "application/octet-stream" },
    };
    for (auto const& [file, type] : cases)
        EXPECT_EQ(mimeTypeFor(file), type) << file;
}

}
}
