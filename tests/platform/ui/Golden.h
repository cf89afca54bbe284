#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nimbrel::ui::testing {

// Golden files are compared whole. Run a test with NIMBREL_UPDATE_GOLDEN=1 to rewrite its file
// after a deliberate change, then review the diff before committing it.
inline bool updatingGolden()
{
    return std::getenv("NIMBREL_UPDATE_GOLDEN") != nullptr;
}

inline std::filesystem::path goldenPath(std::string const& relative)
{
    return std::filesystem::path(NIMBREL_SOURCE_DIR) / relative;
}

inline void writeGolden(std::filesystem::path const& file, nlohmann::json const& value)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << value.dump(2) << "\n";
}

inline nlohmann::json readGolden(std::filesystem::path const& file)
{
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    auto value = nlohmann::json::parse(text.str(), nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << file << " is missing or not JSON (NIMBREL_UPDATE_GOLDEN=1 writes it)";
    return value;
}

// Compares the whole value with the golden file (or rewrites the file when updating).
inline void expectGolden(nlohmann::json const& actual, std::string const& relative)
{
    auto const file = goldenPath(relative);
    if (updatingGolden()) {
        writeGolden(file, actual);
        return;
    }
    auto const expected = readGolden(file);
    EXPECT_EQ(actual.dump(2), expected.dump(2)) << "differs from " << relative;
}

}
