/*
 * Checks when an Application tells its observers about a change of idiom. observeIdiom returns a
 * handle, and the callback runs during setIdiom for as long as that handle is held. The tests
 * cover repeated values, an observation ended in the middle of a notification, and a handle that
 * outlives the application.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"

namespace nimbrel::ui {
namespace {

struct App {
    // The order of these members matters: the loop is built on the clock and the application on
    // the loop, and they are destroyed in reverse.
    platform::ManualClock clock;
    platform::RunLoop loop { clock };
    Application application { loop, "." };
};

TEST(ApplicationIdiomTest, ObserversHearEachChangeWhileTheirObservationLives)
{
    App app;
    std::vector<std::optional<Idiom>> heard;
    auto observation = app.application.observeIdiom([&] { heard.push_back(app.application.idiom()); });

    app.application.setIdiom(Idiom::Phone); // the first report is a change
    app.application.setIdiom(Idiom::Phone); // the same again is none
    app.application.setIdiom(Idiom::Tablet);
    EXPECT_EQ(heard, (std::vector<std::optional<Idiom>> { Idiom::Phone, Idiom::Tablet }));

    observation.reset();
    app.application.setIdiom(Idiom::Phone);
    EXPECT_EQ(heard.size(), 2u);
}

TEST(ApplicationIdiomTest, AnObserverMayEndAnotherObservationWhileBeingTold)
{
    App app;
    int firstCalls = 0;
    int secondCalls = 0;
    // Declared before the first observer so that its callback can capture it, and filled only
    // afterwards, which puts the second observer later in turn.
    platform::Subscription second;
    auto first = app.application.observeIdiom([&] {
        ++firstCalls;
        second.reset();
    });
    second = app.application.observeIdiom([&] { ++secondCalls; });
    app.application.setIdiom(Idiom::Tablet);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0) << "ended before its turn";
}

TEST(ApplicationIdiomTest, AnObservationMayOutliveItsApplication)
{
    auto app = std::make_unique<App>();
    int calls = 0;
    auto observation = app->application.observeIdiom([&] { ++calls; });
    app.reset();
    observation.reset(); // ends quietly (AddressSanitizer would see a use after free)
    EXPECT_EQ(calls, 0);
}

}
}
