/*
 * Pushes text through a parse step and a limit step with different result types, and checks that
 * the propagation macros deliver either the computed value or the message of the step that failed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Result.h"

namespace nimbrel::platform::testing {
namespace {

Result<int> parsed(std::string const& text)
{
    // Empty text needs its own test: find_first_not_of returns npos for it, and std::stoi would
    // then throw.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return Result<int>::failure("'" + text + "' is not a number");
    return std::stoi(text);
}

Status checked(int value)
{
    if (value > 100)
        return Status::failure("too large");
    return Done {};
}

// A caller of another result type: the failure passes up unchanged, the value comes out.
Result<std::unique_ptr<int>> doubled(std::string const& text)
{
    NIMBREL_TRY(int const value, parsed(text));
    NIMBREL_TRY_STATUS(checked(value));
    return std::make_unique<int>(value * 2);
}

TEST(Result, TryHandsTheFirstFailureUpUnchangedAndTheValueOn)
{
    auto const ok = doubled("21");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(**ok, 42);
    EXPECT_EQ(ok.error(), "");

    EXPECT_EQ(doubled("2x").error(), "'2x' is not a number");
    EXPECT_EQ(doubled("101").error(), "too large");
}

}
}
