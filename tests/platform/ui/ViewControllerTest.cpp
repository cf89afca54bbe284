/*
 * Drives view controllers through root installation, modal presentation, dismissal and segues, and
 * checks which life-cycle calls they get and in what order. The screens of a test append to one
 * journal vector owned by the fixture, so calls on two screens land in a single sequence and their
 * interleaving can be compared. Tests empty the journal between phases, so each expectation covers
 * just the calls since the last take. Animated transitions are checked in two halves, before and
 * after advanceTo moves the time on.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TranscriptScreen.h"
#include "UiFixture.h"
#include "support/LogCapture.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace nimbrel::ui {
namespace {

using testing::UiFixture;

// Records its life-cycle calls into a shared journal.
class JournalScreen : public ViewController {
public:
    // The journal is held by reference, so the vector must outlive the screen. The layout name
    // goes to the base class; tests below pass "Transcript", and a load failure then names
    // Transcript.json.
    JournalScreen(std::string name, std::vector<std::string>& journal, std::string layout = {})
        : ViewController(std::move(layout))
        , m_name(std::move(name))
        , m_journal(journal)
    {
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    void prepareForSegue(Segue& segue, View* sender) override
    {
        // The parentheses are needed because + binds tighter than ?:. A null sender adds nothing;
        // with one, an entry reads "main prepareForSegue sheet from sheetButton".
        note("prepareForSegue " + segue.identifier + (sender ? " from " + sender->name() : ""));
        // Kept so that a test can check that the controller prepared is the very one presented.
        prepared = segue.destination;
    }
    std::shared_ptr<ViewController> prepared;

private:
    void note(std::string const& what) { m_journal.push_back(m_name + " " + what); }
    std::string m_name;
    std::vector<std::string>& m_journal;
};

class Controllers : public UiFixture {
protected:
    // Declared ahead of the screens because their initialisers bind a reference to it.
    std::vector<std::string> journal;
    std::shared_ptr<JournalScreen> main = std::make_shared<JournalScreen>("main", journal);
    std::shared_ptr<JournalScreen> other = std::make_shared<JournalScreen>("other", journal);

    // Returns the entries so far and leaves the same vector empty, so the references held by the
    // screens stay valid.
    std::vector<std::string> takeJournal() { return std::exchange(journal, {}); }
};

// Loading is lazy: the view does not exist until the controller becomes root, and the two extra
// view() calls add no second viewDidLoad to the journal.
TEST_F(Controllers, ViewDidLoadRunsOnceOnFirstUse)
{
    EXPECT_FALSE(main->isViewLoaded());
    ASSERT_TRUE(app.setRootViewController(main));
    main->view();
    main->view();
    EXPECT_EQ(
        takeJournal(), (std::vector<std::string> { "main viewDidLoad", "main viewWillAppear", "main viewDidAppear" }));
    EXPECT_EQ(main->view()->superview(), app.window().get());
}

TEST_F(Controllers, FullScreenPresentationSlidesUpCoversAndComesBackOnDismissal)
{
    ASSERT_TRUE(app.setRootViewController(main));
    takeJournal();
    main->presentViewController(other, true);
    // Starting an animated presentation loads the new view and sends both "will" calls at once;
    // the "did" calls are absent until the slide ends.
    EXPECT_EQ(takeJournal(),
        (std::vector<std::string> { "other viewDidLoad", "other viewWillAppear", "main viewWillDisappear" }));
    auto const& sheet = other->view();
    // The slide starts with the sheet's top edge at the bottom of the screen, so y falls from
    // screenHeight to 0 and is still above 0 after 0.1.
    EXPECT_EQ(sheet->presentationAt(0).frame.y, Application::screenHeight);
    EXPECT_GT(sheet->presentationAt(0.1).frame.y, 0);
    EXPECT_EQ(main->view()->superview(), app.window().get()) << "still there while it is being covered";

    advanceTo(ViewController::presentationDuration);
    EXPECT_EQ(sheet->presentation().frame, (Rect { 0, 0, 375, 667 }));
    EXPECT_EQ(main->view()->superview(), nullptr) << "a covered screen leaves the window";
    EXPECT_EQ(takeJournal(), (std::vector<std::string> { "main viewDidDisappear", "other viewDidAppear" }));
    EXPECT_EQ(other->presentingViewController(), main.get());

    // Set by the completion callback, which must have run by the time the sheet is gone.
    bool completed = false;
    other->dismissViewController(true, [&] { completed = true; });
    // The presenting view has to return before the slide down, or the departing sheet would
    // uncover an empty window. It goes to the front of subviews(), the bottom of the stack.
    EXPECT_EQ(main->view()->superview(), app.window().get());
    EXPECT_EQ(app.window()->subviews().front(), main->view()) << "back under the covering screen";
    advanceTo(1);
    EXPECT_TRUE(completed);
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_FALSE(main->presentedViewController());
    // Both "will" calls precede both "did" calls, and in each pair the departing screen comes
    // first.
    EXPECT_EQ(takeJournal(),
        (std::vector<std::string> {
            "other viewWillDisappear", "main viewWillAppear", "other viewDidDisappear", "main viewDidAppear" }));
}

// Unlike a full-screen presentation, this one never takes the main view out of the window, so main
// gets no disappear calls at all.
TEST_F(Controllers, PageSheetLeavesThePresentingScreenInPlaceUnderADimmingView)
{
    ASSERT_TRUE(app.setRootViewController(main));
    takeJournal();
    other->setModalPresentationStyle(ModalPresentationStyle::PageSheet);
    main->presentViewController(other, true);
    advanceTo(1);
    EXPECT_EQ(takeJournal(),
        (std::vector<std::string> { "other viewDidLoad", "other viewWillAppear", "other viewDidAppear" }));
    // Bottom to top: the presenting view, the dimming view, the sheet.
    ASSERT_EQ(app.window()->subviews().size(), 3u);
    EXPECT_EQ(app.window()->subviews()[0], main->view());
    EXPECT_DOUBLE_EQ(app.window()->subviews()[1]->alpha(), ViewController::dimmingAlpha);
    EXPECT_EQ(other->view()->frame().y, ViewController::pageSheetTop);

    // Dismissal is asked of the presenting controller here, not of the sheet. Without animation
    // the result is checked with no advance of time, and the dimming view must go along with the
    // sheet.
    main->dismissViewController(false);
    EXPECT_EQ(app.window()->subviews().size(), 1u);
    EXPECT_FALSE(main->presentedViewController());
}

// The test never sets a presentation style itself, so the PageSheet style found on the destination
// comes from the segue.
TEST_F(Controllers, SegueCreatesItsDestinationByNameAndLetsTheSourcePrepareIt)
{
    app.registerController("Sheet", [this] { return std::make_shared<JournalScreen>("sheet", journal); });
    auto transcript = std::make_shared<testing::TranscriptScreen>();
    ASSERT_TRUE(app.setRootViewController(transcript));
    ASSERT_TRUE(transcript->performSegue("sheet"));
    ASSERT_TRUE(transcript->presentedViewController());
    EXPECT_EQ(transcript->presentedViewController()->modalPresentationStyle(), ModalPresentationStyle::PageSheet);

    // Capture starts after the successful segue, so the log must hold exactly the one failure
    // line, the same text that performSegue returns.
    support::LogCapture log;
    auto missing = transcript->performSegue("volume");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "no segue 'volume' in the layout of Transcript");
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "no segue 'volume' in the layout of Transcript" }));
}

TEST_F(Controllers, PrepareForSegueSeesTheDestinationBeforeItIsPresented)
{
    // A controller with its own layout whose button starts the segue.
    class Source final : public JournalScreen {
    public:
        using JournalScreen::JournalScreen;
        // Binds the names the Transcript layout refers to; leaving out statusLabel alone makes
        // loading fail, as the last test shows. The outlet stormSlider is a SegmentedControl
        // despite its name. The actions do nothing, since the test needs them only to exist.
        void bind(LayoutBindings& bindings) override
        {
            bindings.outlet("statusLabel", label);
            bindings.outlet("playButton", button);
            bindings.outlet("volumeSlider", slider);
            bindings.outlet("stormSlider", segments);
            bindings.outlet("timerPicker", picker);
            bindings.outlet("panel", panel);
            for (auto name : { "playButtonAction", "volumeChanged", "stormChanged", "timerChanged", "panelTapped" })
                bindings.action(name, [] {});
        }
        std::shared_ptr<Label> label;
        std::shared_ptr<Button> button;
        std::shared_ptr<Slider> slider;
        std::shared_ptr<SegmentedControl> segments;
        std::shared_ptr<DatePicker> picker;
        std::shared_ptr<View> panel;
    };
    app.registerController("Sheet", [this] { return std::make_shared<JournalScreen>("sheet", journal); });
    auto source = std::make_shared<Source>("main", journal, "Transcript");
    ASSERT_TRUE(app.setRootViewController(source));
    takeJournal();
    // The cast is unchecked and relies on the sheet button being the last subview in the layout;
    // the name check on the next line guards that.
    auto* sheetButton = static_cast<Button*>(source->view()->subviews().back().get());
    ASSERT_EQ(sheetButton->name(), "sheetButton");
    sheetButton->sendActions(ControlEvent::TouchUpInside);
    // The source prepares before the destination's viewDidLoad, so it can still set up state that
    // loading will read.
    EXPECT_EQ(takeJournal(),
        (std::vector<std::string> {
            "main prepareForSegue sheet from sheetButton", "sheet viewDidLoad", "sheet viewWillAppear" }));
    EXPECT_EQ(source->prepared, source->presentedViewController());
}

// JournalScreen binds no outlets, so the first subview that names one stops the load. The error
// gives the file and the path to that element, and nothing is left in the window.
TEST_F(Controllers, BadLayoutFailsTheRootScreenWithTheLoadersMessage)
{
    app.registerController("Sheet", [this] { return std::make_shared<JournalScreen>("sheet", journal); });
    auto screen = std::make_shared<JournalScreen>("main", journal, "Transcript");
    auto status = app.setRootViewController(screen);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Transcript.json: /root/subviews/0: unknown outlet 'statusLabel'");
    EXPECT_TRUE(app.window()->subviews().empty());
}

}
}
