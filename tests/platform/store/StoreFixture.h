#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "platform/store/SettingsStore.h"

namespace nimbrel::platform::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbrel-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryDirectory(TemporaryDirectory const&) = delete;
    TemporaryDirectory& operator=(TemporaryDirectory const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string readFile(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(std::filesystem::path const& path, std::string const& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The names in a folder, sorted.
inline std::vector<std::string> listDirectory(std::filesystem::path const& directory)
{
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class StoreFileTest : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    nimbrel::support::LogCapture logged;
    std::filesystem::path file = directory.path() / "settings.json";

    void SetUp() override { ASSERT_FALSE(directory.path().empty()); }

    // Puts the settings file in a folder that cannot be made (a file stands in its place) until
    // the returned blocker is removed.
    std::filesystem::path blockTheFolder()
    {
        auto const blocker = directory.path() / "nimbrel";
        writeFile(blocker, "in the way");
        file = blocker / "settings.json";
        return blocker;
    }
};

}
