// The generator is deterministic: the same seed gives the same sound, sample for sample.

#include "tools/soundbank/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nimbrel::soundbank::test {
namespace {

TEST(Generator, SameSeedSameSoundOtherSeedOtherSound)
{
    // Bound once, so that both ends of the search and the check against end() refer to the same
    // list.
    auto const& recipes = soundBankRecipes();
    auto const clap
        = std::find_if(recipes.begin(), recipes.end(), [](auto const& r) { return r.fileName == "thunder1.m4a"; });
    ASSERT_NE(clap, recipes.end());
    // Seed 11 twice must match exactly in both channels, with no tolerance; seed 12 need only
    // differ somewhere in the left one.
    StereoBuffer const first = renderRecording(*clap, 11).sound;
    StereoBuffer const again = renderRecording(*clap, 11).sound;
    StereoBuffer const other = renderRecording(*clap, 12).sound;
    EXPECT_EQ(first.left, again.left);
    EXPECT_EQ(first.right, again.right);
    EXPECT_NE(first.left, other.left);
}

TEST(Generator, ListsEveryRecordingOfTheBankOnce)
{
    std::vector<std::string> names;
    for (auto const& recipe : soundBankRecipes())
        names.push_back(recipe.fileName);
    // The comparison covers order as well as content: a recipe added, dropped, repeated or moved
    // fails it, so this list has to change together with the recipes.
    std::vector<std::string> const expected { "summer.m4a", "spring.m4a", "heavy.m4a", "forrest_master.m4a",
        "super_1.m4a", "rolling.m4a", "birds.m4a", "custom1.m4a", "elements_3.m4a", "pad5.m4a", "pad4.m4a", "pad1.m4a",
        "thunder.m4a", "thunder1.m4a", "thunder2.m4a", "thunder3.m4a", "thunder4.m4a" };
    EXPECT_EQ(names, expected);
}

}
}
