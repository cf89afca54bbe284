/*
 * Supplies two small view controllers for UI tests to drive. The first has its members filled from
 * a layout through bind() and logs user actions as strings in `events`; its play action also flips
 * the button, updates the label and springs a panel into view. The second only paints its view
 * white once it has loaded.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"

namespace nimbrel::ui::testing {

// The screen behind the protocol tests (tests/platform/ui/data/layouts/Transcript.json), written
// the way the app's screens are: outlets and actions by name, a pop-in on play.
class TranscriptScreen final : public ViewController {
public:
    TranscriptScreen()
        : ViewController("Transcript")
    {
    }

    std::shared_ptr<Label> statusLabel;
    std::shared_ptr<Button> playButton;
    std::shared_ptr<Slider> volumeSlider;
    std::shared_ptr<SegmentedControl> stormSlider;
    std::shared_ptr<DatePicker> timerPicker;
    std::shared_ptr<View> panel;
    std::vector<std::string> events;

    void bind(LayoutBindings& bindings) override
    {
        bindings.outlet("statusLabel", statusLabel);
        bindings.outlet("playButton", playButton);
        bindings.outlet("volumeSlider", volumeSlider);
        bindings.outlet("stormSlider", stormSlider);
        bindings.outlet("timerPicker", timerPicker);
        bindings.outlet("panel", panel);
        bindings.action("playButtonAction", [this] { playButtonAction(); });
        // std::to_string writes six decimals, so a slider value of 42.5 is logged as "volume
        // 42.500000".
        bindings.action(
            "volumeChanged", [this] { events.push_back("volume " + std::to_string(volumeSlider->value())); });
        // value() is the segment's text here, not its index: choosing segment 2 logs "storm 3".
        bindings.action("stormChanged", [this] { events.push_back("storm " + stormSlider->value()); });
        bindings.action("timerChanged", [this] { events.push_back("timer"); });
        bindings.action("panelTapped", [this] { events.push_back("panel"); });
    }

    void playButtonAction()
    {
        events.push_back("play");
        playButton->setSelected(!playButton->isSelected());
        statusLabel->setText(playButton->isSelected() ? "playing" : "stopped");
        // The animation block holds its own shared pointer, so it does not depend on the `panel`
        // member staying set.
        auto target = panel;
        // Shrinking comes before unhiding, so the panel does not show at full size first. Both
        // happen outside the animation block, which makes 0.01 the scale the spring starts from.
        target->setTransform(Transform::scale(0.01));
        target->setHidden(false);
        View::animateWithSpring(
            0.2, 0, 0.5, 1.5, AnimationCurve::EaseOut, [target] { target->setTransform(Transform::identity()); });
    }
};

// The page sheet the transcript screen's segue presents.
class SheetScreen final : public ViewController {
public:
    void viewDidLoad() override { view()->setBackgroundColor(Color::white()); }
};

}
