/*
 * Checks the curves that turn time into progress: CubicBezier over a fraction from 0 to 1,
 * SpringCurve over seconds up to its duration. The first tests check properties a curve must have,
 * such as its end points, starting slope and overshoot. The last one samples both kinds into a
 * single JSON value and, depending on the golden switch, either writes it to a file or compares it
 * with the file's numbers.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Golden.h"
#include "platform/ui/AnimationCurve.h"

namespace nimbrel::ui {
namespace {

using nlohmann::json;

TEST(CubicBezier, NamedCurvesMatchTheirCssShapes)
{
    // Reference values of the CSS timing functions at u = 0.5 (solved independently).
    struct Case {
        AnimationCurve curve;
        // Ease-in and ease-out mirror each other, so their values add up to 1. Ease-in-out is
        // symmetric about its middle and gives 0.5 just as linear does, so this column alone
        // cannot tell those two apart.
        double atHalf;
    };
    for (auto const& [curve, atHalf] : std::vector<Case> {
             { AnimationCurve::Linear, 0.5 },
             { AnimationCurve::EaseIn, 0.3153568 },
             { AnimationCurve::EaseOut, 0.6846432 },
             { AnimationCurve::EaseInOut, 0.5 },
         }) {
        auto const bezier = CubicBezier::forCurve(curve);
        EXPECT_DOUBLE_EQ(bezier.progress(0), 0);
        EXPECT_DOUBLE_EQ(bezier.progress(1), 1);
        EXPECT_NEAR(bezier.progress(0.5), atHalf, 1e-6) << static_cast<int>(curve);
        // Monotonic: no curve of ours ever goes back.
        double last = 0;
        for (int i = 1; i <= 100; ++i) {
            double const p = bezier.progress(i / 100.0);
            // The small allowance lets rounding pass on flat stretches without hiding a real step
            // back.
            EXPECT_GE(p, last - 1e-12);
            last = p;
        }
    }
}

TEST(SpringCurve, StartsAtRestWithItsVelocityAndEndsAtOne)
{
    // The values are duration, damping and velocity. The set covers damping below, at and above 1,
    // and both short and long springs.
    for (auto spring : { SpringCurve { 0.2, 0.5, 1.5 }, SpringCurve { 4, 0.1, 0.5 }, SpringCurve { 2, 0.8, 0.5 },
             SpringCurve { 1, 1.0, 0 }, SpringCurve { 1, 1.5, 2 } }) {
        EXPECT_DOUBLE_EQ(spring.progress(0), 0);
        double const h = 1e-7;
        // progress(0) is 0, so progress(h) / h approximates the slope at the start, in progress
        // per second. A short spring bends faster within the same h, so its tolerance is wider:
        // 0.005 for a duration of 0.2, and 0.001 for 1 s or longer.
        EXPECT_NEAR(spring.progress(h) / h, spring.velocity, 1e-3 * std::max(1.0, 1 / spring.duration));
        EXPECT_DOUBLE_EQ(spring.progress(spring.duration), 1);
        // Past its duration the curve holds 1 and does not go on swinging.
        EXPECT_DOUBLE_EQ(spring.progress(spring.duration + 1), 1);
        // Settled to within 0.1% (plus what the velocity term adds) just before the end.
        EXPECT_NEAR(spring.progress(spring.duration * 0.999), 1, 0.01);
    }
}

TEST(SpringCurve, UnderdampedSpringsOvershoot)
{
    // The highest of 10001 evenly spaced samples, both ends included, so the true peak can be
    // slightly higher.
    auto peak = [](SpringCurve const& spring) {
        double highest = 0;
        for (int i = 0; i <= 10000; ++i)
            highest = std::max(highest, spring.progress(spring.duration * i / 10000.0));
        return highest;
    };
    // Counts how often the curve passes through 1. Offsets within 1e-9 of it neither count nor
    // replace last, so touching or resting on 1 adds nothing: offsets of -0.2, 0 and 0.1 make one
    // crossing, found at 0.1 against the remembered -0.2.
    auto crossings = [](SpringCurve const& spring) {
        int count = 0;
        double last = spring.progress(0) - 1;
        for (int i = 1; i <= 10000; ++i) {
            double const offset = spring.progress(spring.duration * i / 10000.0) - 1;
            if ((last < 0 && offset > 1e-9) || (last > 0 && offset < -1e-9))
                ++count;
            if (std::abs(offset) > 1e-9)
                last = offset;
        }
        return count;
    };
    // The pop-over spring overshoots clearly and settles (crossing 1 a few times).
    SpringCurve const pop { 0.2, 0.5, 1.5 };
    EXPECT_GT(peak(pop), 1.1);
    EXPECT_GE(crossings(pop), 2);
    // The showcase picture's low damping wobbles strongly: many crossings, a big first swing.
    SpringCurve const wobble { 4, 0.1, 0.5 };
    EXPECT_GT(peak(wobble), 1.6);
    EXPECT_GE(crossings(wobble), 8);
    // Damping 1 never overshoots.
    EXPECT_LE(peak(SpringCurve { 1, 1.0, 0 }), 1 + 1e-12);
}

// The page draws the same curves: these samples are what its test compares against.
TEST(CurveSamples, MatchTheFileThePageTestsRead)
{
    json springs = json::array();
    for (auto spring : { SpringCurve { 1.0, 0.3, 0 }, SpringCurve { 0.2, 0.5, 1.5 }, SpringCurve { 4, 0.1, 0.5 },
             SpringCurve { 2, 0.8, 0.5 }, SpringCurve { 1, 1.0, 0 } }) {
        json samples = json::array();
        for (int i = 0; i <= 20; ++i) {
            // 21 samples with both ends: a 4 s spring is sampled every 0.2 s, from 0 to 4.
            double const t = spring.duration * i / 20.0;
            samples.push_back(json::array({ t, spring.progress(t) }));
        }
        // The comparison below pairs entries by position, so adding or reordering springs means
        // rewriting the golden file.
        springs.push_back(json { { "duration", spring.duration }, { "damping", spring.damping },
            { "velocity", spring.velocity }, { "samples", samples } });
    }
    json beziers = json::array();
    for (auto const& [name, curve] : std::vector<std::pair<char const*, AnimationCurve>> {
             { "linear", AnimationCurve::Linear }, { "easeIn", AnimationCurve::EaseIn },
             { "easeOut", AnimationCurve::EaseOut }, { "easeInOut", AnimationCurve::EaseInOut } }) {
        auto const bezier = CubicBezier::forCurve(curve);
        json samples = json::array();
        for (int i = 0; i <= 20; ++i)
            samples.push_back(json::array({ i / 20.0, bezier.progress(i / 20.0) }));
        beziers.push_back(json { { "curve", name },
            { "points", json::array({ bezier.x1, bezier.y1, bezier.x2, bezier.y2 }) }, { "samples", samples } });
    }
    json const actual { { "about",
                            "Progress of the C++ animation curves at sampled times (seconds for springs, fraction "
                            "for Béziers). Written by test_ui (CurveSamples); the page tests compare the page's curves "
                            "with these." },
        { "springs", springs }, { "beziers", beziers } };

    auto const file = testing::goldenPath("tests/e2e/curve-samples.json");
    if (testing::updatingGolden()) {
        testing::writeGolden(file, actual);
        // An updating run only writes and compares nothing.
        return;
    }
    auto const expected = testing::readGolden(file);
    // Numbers within 1e-12: the same formulas on another libm may differ in the last bits.
    ASSERT_EQ(expected["springs"].size(), actual["springs"].size());
    // ASSERT_EQ needs a function returning void and leaves only this lambda when it fails, so the
    // remaining curves are still compared. It also keeps the loop from indexing past the shorter
    // list.
    auto const compare = [](json const& a, json const& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i][0].get<double>(), b[i][0].get<double>(), 1e-12);
            EXPECT_NEAR(a[i][1].get<double>(), b[i][1].get<double>(), 1e-12);
        }
    };
    for (std::size_t i = 0; i < actual["springs"].size(); ++i)
        compare(actual["springs"][i]["samples"], expected["springs"][i]["samples"]);
    for (std::size_t i = 0; i < actual["beziers"].size(); ++i)
        compare(actual["beziers"][i]["samples"], expected["beziers"][i]["samples"]);
}

}
}
