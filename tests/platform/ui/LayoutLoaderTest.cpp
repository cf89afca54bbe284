/*
 * Checks that a JSON layout becomes a view tree wired to a controller's variables and callbacks,
 * and that a faulty layout is refused with a message pointing at the mistake. One good layout text
 * serves both sides: it is parsed as it stands, then once per error case with a single piece
 * swapped. A fresh Screen supplies the bindings, which fill its own members and log callbacks as
 * strings, so results are read back from its pointers and its log. The last test loads a layout
 * from disk into a running application and walks the whole tree from the window down.
 */
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "support/GalleryController.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"

namespace nimbrel::ui {
namespace {

using testing::UiFixture;

// A controller's bindings, as a screen registers them.
struct Screen {
    std::shared_ptr<Button> playButton;
    std::shared_ptr<Label> statusLabel;
    std::shared_ptr<View> optionalPanel;
    // Callbacks append here as they run, so one comparison checks both which of them ran and in
    // what order.
    std::vector<std::string> calls;
    LayoutBindings bindings;

    // The callbacks capture `this` and the outlets fill this object's members, so a Screen must
    // stay where it was built. A copy would carry callbacks that still write to the first object.
    Screen()
    {
        bindings.outlet("playButton", playButton);
        bindings.outlet("statusLabel", statusLabel);
        // The good layout has no view for this outlet and still parses, leaving the pointer null.
        // Leaving out a plain outlet such as statusLabel is an error.
        bindings.optionalOutlet("optionalPanel", optionalPanel);
        bindings.action(
            "playButtonAction", [this](View& sender) { calls.push_back("play " + std::to_string(sender.tag())); });
        // Naming Button makes the sender's class part of the binding. Wiring this action to an
        // ImageView is refused while parsing, whereas playButtonAction accepts a plain View.
        bindings.action<Button>(
            "menuButtonActions", [this](Button& sender) { calls.push_back("menu " + std::to_string(sender.tag())); });
        bindings.action("hideMenu", [this] { calls.push_back("hide"); });
        // Segue destinations are checked against this while parsing: "Mixer" passes, "Mixr" is
        // reported as unknown.
        bindings.isKnownController = [](std::string_view name) { return name == "Mixer"; };
        bindings.performSegue
            = [this](std::string const& identifier, View&) { calls.push_back("segue " + identifier); };
    }
};

// Other tests depend on this exact text. Subviews are fetched by position (2 is the volume button,
// 3 the icon), and each error case searches for a piece of it, spacing included, and replaces the
// first match.
std::string const goodLayout = R"({
  "about": "a small screen",
  "segues": [{"identifier": "volume", "destination": "Mixer", "style": "pageSheet"}],
  "root": {"class": "View", "frame": [0, 0, 375, 667], "backgroundColor": "#102030", "subviews": [
    {"class": "Button", "outlet": "playButton", "frame": [10, 20, 100, 40], "tag": 3,
     "titles": {"normal": "Play", "selected": "Stop"}, "images": {"selected": "images/stop.png"},
     "accessibilityLabel": "Play storm", "accessibilityLabels": {"selected": "Stop storm"},
     "actions": [{"event": "touchUpInside", "action": "playButtonAction"},
                 {"event": "touchUpInside", "action": "menuButtonActions"}]},
    {"class": "Label", "outlet": "statusLabel", "text": "Hello", "textColor": [1, 1, 1], "alignment": "center",
     "accessibilityLabel": "Status"},
    {"class": "Button", "name": "volumeButton", "actions": [{"event": "touchUpInside", "segue": "volume"}]},
    {"class": "ImageView", "name": "icon", "userInteraction": true, "transform": [1, -1],
     "actions": [{"event": "tap", "action": "hideMenu"}]}
  ]}
})";

TEST(LayoutLoader, BindsOutletsAndActionsByName)
{
    Screen screen;
    auto layout = LayoutLoader::parse(goodLayout, "Main.json", screen.bindings);
    ASSERT_TRUE(layout) << layout.error();
    ASSERT_TRUE(screen.playButton);
    ASSERT_TRUE(screen.statusLabel);
    EXPECT_FALSE(screen.optionalPanel);
    // The layout gives this button no "name" key, so its name comes from its outlet.
    EXPECT_EQ(screen.playButton->name(), "playButton");
    EXPECT_EQ(screen.playButton->title(ControlState::Selected), "Stop");
    EXPECT_EQ(screen.statusLabel->text(), "Hello");
    // Accessibility labels: every class has one; a button's state may have its own.
    EXPECT_EQ(screen.statusLabel->accessibilityLabel(), "Status");
    EXPECT_EQ(screen.playButton->accessibilityLabel(ControlState::Normal), "Play storm");
    EXPECT_EQ(screen.playButton->accessibilityLabel(ControlState::Selected), "Stop storm");
    // The layout sets no label for the disabled state, so the general label answers for it.
    EXPECT_EQ(screen.playButton->accessibilityLabel(ControlState::Disabled), "Play storm");
    // The hex pairs 10, 20 and 30 are 16, 32 and 48 in decimal, each divided by 255. Without an
    // alpha pair the colour is opaque.
    EXPECT_EQ(layout->root->backgroundColor(), (Color { 16 / 255.0, 32 / 255.0, 48 / 255.0, 1 }));
    ASSERT_EQ(layout->segues.size(), 1u);
    EXPECT_EQ(layout->segues[0].style, ModalPresentationStyle::PageSheet);

    // Two actions share this event and both run, in layout order: "play 3", then "menu 3", where 3
    // is the button's tag.
    screen.playButton->sendActions(ControlEvent::TouchUpInside);
    // static_cast checks nothing at run time, so this line relies on subview 2 being a Button in
    // the layout.
    static_cast<Button&>(*layout->root->subviews()[2]).sendActions(ControlEvent::TouchUpInside);
    auto const& icon = layout->root->subviews()[3];
    EXPECT_TRUE(icon->hasTapRecognizers());
    EXPECT_EQ(icon->transform(), Transform::scale(1, -1));
    icon->recogniseTap();
    EXPECT_EQ(screen.calls, (std::vector<std::string> { "play 3", "menu 3", "segue volume", "hide" }));
}

TEST(LayoutLoader, ErrorsNameTheFileThePlaceAndTheCulprit)
{
    // Each case replaces one piece of the good layout and expects the message to say what is wrong.
    struct Case {
        std::string from;
        std::string to;
        // Matched as a substring, so a case may give just the telling part of the message and
        // leave out the file or the path.
        std::string message;
    };
    // A misspelt outlet is reported at its place in the tree. An outlet that no view claims has no
    // place, so that message gives the file, the outlet and the expected class. Once a view's name
    // is known it follows the path in brackets, as in "/root/subviews/0 (playButton)". The last
    // case breaks the JSON itself, so there is no path to give.
    std::vector<Case> const cases {
        { R"("outlet": "statusLabel")", R"("outlet": "statusLable")",
            "Main.json: /root/subviews/1: unknown outlet 'statusLable'" },
        { R"("outlet": "statusLabel")", R"("name": "statusLabel")",
            "Main.json: missing outlet 'statusLabel' (the controller expects a Label)" },
        { R"({"class": "Label", "outlet": "statusLabel")", R"({"class": "Slider", "outlet": "statusLabel")",
            "Main.json: /root/subviews/1: outlet 'statusLabel' is a Slider in the layout, the controller expects a "
            "Label" },
        { R"("action": "playButtonAction")", R"("action": "playButtonActoin")",
            "Main.json: /root/subviews/0 (playButton)/actions/0: unknown action 'playButtonActoin'" },
        { R"({"event": "tap", "action": "hideMenu"})", R"({"event": "tap", "action": "menuButtonActions"})",
            "action 'menuButtonActions' takes a Button sender, not a ImageView" },
        { R"({"event": "touchUpInside", "segue": "volume"})", R"({"event": "touchUpInside", "segue": "mixer"})",
            "/root/subviews/2/actions/0: unknown segue 'mixer'" },
        { R"("destination": "Mixer")", R"("destination": "Mixr")",
            "/segues/0: segue 'volume': unknown destination 'Mixr'" },
        { R"("style": "pageSheet")", R"("style": "popover")", "unknown presentation style 'popover'" },
        { R"("class": "ImageView")", R"("class": "ImageVeiw")", "/root/subviews/3: unknown class 'ImageVeiw'" },
        { R"("text": "Hello")", R"("txet": "Hello")",
            "/root/subviews/1 (statusLabel): unknown property 'txet' for Label" },
        { R"("tag": 3)", R"("tag": "three")", "/root/subviews/0 (playButton): 'tag': expected an integer" },
        { R"("textColor": [1, 1, 1])", R"("textColor": [1, 2, 1])",
            "'textColor': colour components must lie between 0 and 1" },
        { R"("frame": [10, 20, 100, 40])", R"("frame": [10, 20, 100])", "'frame': expected [x, y, width, height]" },
        { R"("selected": "Stop")", R"("pressed": "Stop")", "'titles': unknown button state 'pressed'" },
        { R"("accessibilityLabel": "Status")", R"("accessibilityLabel": 7)",
            "(statusLabel): 'accessibilityLabel': expected a string" },
        { R"({"selected": "Stop storm"})", R"({"selected": false})", "'accessibilityLabels': expected a string" },
        { R"({"event": "tap", "action": "hideMenu"})", R"({"event": "valueChanged", "action": "hideMenu"})",
            "/root/subviews/3/actions/0: a ImageView does not send 'valueChanged'" },
        { R"("outlet": "statusLabel")", R"("outlet": "playButton")", "outlet 'playButton' appears twice" },
        { R"("about": "a small screen")", R"("abuot": "a small screen")", "Main.json: /abuot: unknown key 'abuot'" },
        { R"("root": {)", R"("root": [)", "Main.json: not valid JSON" },
    };
    for (auto const& [from, to, message] : cases) {
        // Each case starts from a new copy, so faults do not pile up from one case to the next.
        auto text = goodLayout;
        auto const at = text.find(from);
        // Stops the test when an edit to the good layout has removed the piece a case looks for.
        // Without it, replace() would throw on a position past the end.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        Screen screen;
        auto layout = LayoutLoader::parse(text, "Main.json", screen.bindings);
        ASSERT_FALSE(layout) << to;
        EXPECT_NE(layout.error().find(message), std::string::npos) << "got: " << layout.error();
        // The play button comes first among the subviews, so a loader that bound outlets while
        // reading would already have set it when it met a fault in, say, subview 3.
        EXPECT_FALSE(screen.playButton) << "nothing is bound from a bad layout: " << to;
    }
}

TEST(LayoutLoader, MissingFileSaysWhichFile)
{
    Screen screen;
    auto layout = LayoutLoader::load("/nonexistent/Main.json", screen.bindings);
    ASSERT_FALSE(layout);
    EXPECT_EQ(layout.error(), "/nonexistent/Main.json: cannot read the layout");
}

// An empty subclass gives these tests a suite name of their own while keeping the fixture's clock,
// loop and application.
class GalleryLayout : public UiFixture { };

// The page tests start the app on this file: it must load with the gallery's bindings.
TEST_F(GalleryLayout, LoadsAndShowsEveryViewClass)
{
    auto gallery = GalleryController::start(app, NIMBREL_SOURCE_DIR "/tests/e2e/gallery.json");
    ASSERT_TRUE(gallery) << gallery.error();
    // Holds views into the class names, not copies, so the text className() returns has to outlive
    // the walk.
    std::set<std::string_view> classes;
    // Written as a std::function because the lambda calls itself, which a plain `auto` variable
    // could not do inside its own initialiser.
    std::function<void(View const&)> visit = [&](View const& view) {
        classes.insert(view.className());
        for (auto const& subview : view.subviews())
            visit(*subview);
    };
    visit(*app.window());
    for (auto name : { "Window", "View", "Button", "Label", "Slider", "SegmentedControl", "DatePicker", "ImageView",
             "WebView", "ActivityIndicator", "VolumeView", "VideoView", "ParticleView", "WeatherView" })
        EXPECT_TRUE(classes.count(name)) << name;

    // The default-mode timer ticks every 0.25 s.
    advanceTo(1.0);
    // Ticks fall at 0.25, 0.5, 0.75 and 1.0 s; the one due exactly at the time reached counts too.
    EXPECT_EQ((*gallery)->ticks(), 4);
}

}
}
