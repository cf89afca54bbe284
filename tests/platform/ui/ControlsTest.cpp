/*
 * Exercises the value rules of the controls, mostly through ChangeSource: a change made by code
 * updates the value silently, while one made by the user also sends ValueChanged. Each test
 * registers a callback that counts or records, drives the control through its setters and compares
 * what was heard with the value now held. Controls differ on repeats: the segmented control stays
 * silent when its item is chosen again, the slider reports each user move.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VolumeView.h"

namespace nimbrel::ui {
namespace {

using testing::UiFixture;

class Controls : public UiFixture { };

TEST_F(Controls, SegmentedControlSendsValueChangedOnlyWhenTheUserMovesToAnotherItem)
{
    auto control = std::make_shared<SegmentedControl>();
    int events = 0;
    control->addAction(ControlEvent::ValueChanged, [&](View&) { ++events; });

    control->setItemValues({ "1", "2", "3", "4", "5" });
    control->setItemLabels({ "Summer", "Spring", "Heavy", "Rolling", "Custom" });
    EXPECT_EQ(control->selectedIndex(), 0) << "setting the item values selects the first item";
    EXPECT_EQ(control->value(), "1");

    struct Step {
        int index;
        ChangeSource source;
        // A running total, not the events of this step. The steps share one control, so their
        // order matters: the second row is a repeat only because the first left index 4 selected.
        int eventsAfter;
        std::string valueAfter;
    };
    for (auto const& step : std::vector<Step> {
             { 4, ChangeSource::Code, 0, "5" }, // restoring a saved choice
             { 4, ChangeSource::User, 0, "5" }, // touching the item already selected
             { 2, ChangeSource::User, 1, "3" },
             { 2, ChangeSource::User, 1, "3" },
             { 0, ChangeSource::Code, 1, "1" },
             { 9, ChangeSource::User, 1, "1" }, // not an item: ignored
             { 1, ChangeSource::User, 2, "2" },
         }) {
        control->setSelectedIndex(step.index, step.source);
        EXPECT_EQ(events, step.eventsAfter) << step.index;
        EXPECT_EQ(control->value(), step.valueAfter) << step.index;
    }
    control->setItemValues({ "1", "2", "3", "4" });
    // New item values move the selection from index 1 back to 0, and this sends no event either.
    EXPECT_EQ(control->selectedIndex(), 0);
    EXPECT_EQ(events, 2);
}

TEST_F(Controls, SliderClampsAndReportsEveryUserMove)
{
    auto slider = std::make_shared<Slider>();
    slider->setRange(0, 100);
    std::vector<double> reported;
    slider->addAction(
        ControlEvent::ValueChanged, [&](View& sender) { reported.push_back(static_cast<Slider&>(sender).value()); });
    // No source is given, and the move is not reported: 100 is missing from the list checked
    // below.
    slider->setValue(150);
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    slider->setValue(40, ChangeSource::User);
    slider->setValue(40, ChangeSource::User);
    slider->setValue(-3, ChangeSource::User);
    // The repeated 40 is reported twice, and -3 is clamped before the callback reads it, so it
    // arrives as 0.
    EXPECT_EQ(reported, (std::vector<double> { 40, 40, 0 }));
}

TEST_F(Controls, DatePickerKeepsTheIntervalItAcceptsAndReportsUserPicks)
{
    auto picker = std::make_shared<DatePicker>();
    int events = 0;
    picker->addAction(ControlEvent::ValueChanged, [&](View&) { ++events; });
    EXPECT_FALSE(picker->date());
    // 7 is not accepted and the interval reads 1 afterwards, while 15 is kept as given.
    picker->setMinuteInterval(7);
    EXPECT_EQ(picker->minuteInterval(), 1);
    picker->setMinuteInterval(15);
    EXPECT_EQ(picker->minuteInterval(), 15);
    picker->setDate(1700000000);
    EXPECT_EQ(events, 0);
    picker->setDate(1700001800, ChangeSource::User);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(picker->date(), 1700001800);
}

TEST_F(Controls, ButtonStatesFallBackToNormal)
{
    auto button = std::make_shared<Button>();
    button->setTitle("Play");
    button->setImage("images/play.png");
    button->setImage("images/stop.png", ControlState::Selected);
    // No title was set for Selected, so the normal one shows. The image falls back state by state:
    // Selected has its own, Disabled does not.
    EXPECT_EQ(button->title(ControlState::Selected), "Play");
    EXPECT_EQ(button->image(ControlState::Selected), "images/stop.png");
    EXPECT_EQ(button->image(ControlState::Disabled), "images/play.png");
}

TEST_F(Controls, VolumeViewSetsTheOutputGainOnlyWhenTheUserMovesIt)
{
    std::vector<double> gains;
    app.setOutputVolumeHandler([&](double gain) { gains.push_back(gain); });
    auto first = std::make_shared<VolumeView>();
    auto second = std::make_shared<VolumeView>();
    int events = 0;
    first->addAction(ControlEvent::ValueChanged, [&](View&) { ++events; });

    // A change from code reaches the views but not the gain handler, so gains stays empty.
    app.setOutputVolume(0.8, ChangeSource::Code);
    EXPECT_TRUE(gains.empty());
    EXPECT_DOUBLE_EQ(second->volume(), 0.8);
    // One user move has three effects: the handler gets 0.25, the other view follows, and this
    // view sends its event.
    first->userSetVolume(0.25);
    EXPECT_EQ(gains, (std::vector<double> { 0.25 }));
    EXPECT_DOUBLE_EQ(second->volume(), 0.25) << "every volume view shows the same output volume";
    EXPECT_EQ(events, 1);
}

TEST_F(Controls, ActionsMayRemoveThemselvesWhileRunning)
{
    auto button = std::make_shared<Button>();
    int runs = 0;
    button->addAction(ControlEvent::TouchUpInside, [&](View& sender) {
        ++runs;
        // This clears the event's whole list while it is being run, the action below included.
        static_cast<Button&>(sender).removeActions(ControlEvent::TouchUpInside);
    });
    button->addAction(ControlEvent::TouchUpInside, [&](View&) { ++runs; });
    button->sendActions(ControlEvent::TouchUpInside);
    button->sendActions(ControlEvent::TouchUpInside);
    // Both actions ran in the first send, although the first had already removed them, and the
    // second send found none.
    EXPECT_EQ(runs, 2);
}

}
}
