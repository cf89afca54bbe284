#pragma once

#include <filesystem>
#include <memory>

#include "platform/runloop/Timer.h"
#include "platform/Result.h"
#include "platform/ui/ViewController.h"

namespace nimbrel::ui {

class Application;
class Button;
class DatePicker;
class DynamicAnimator;
class GravityBehavior;
class Label;
class ParticleView;
class SegmentedControl;
class Slider;
class View;

// A test screen with every view class, for the page tests (`nimbrel-gallery --layout-test FILE`,
// the app with this screen as its root; FILE normally tests/e2e/gallery.json, whose "about"
// field lists the names and behaviour). It lives with the tests, not in the toolkit.
// It exercises the toolkit the way the app's screens do: actions bound by name, a default-mode
// timer, spring and layer animations, a pop-over, a page sheet by segue, gravity, open URL and share.
class GalleryController final : public ViewController {
public:
    static constexpr double tickInterval = 0.25;
    // The spring the page tests compare with the C++ curve.
    static constexpr double springDuration = 1.0;
    static constexpr double springDamping = 0.3;
    static constexpr double springVelocity = 0.0;

    // Makes the gallery from the layout file (and registers its page sheet's screen).
    static std::shared_ptr<GalleryController> make(Application& application, std::filesystem::path layoutFile);
    // Makes the gallery and shows it as the application's root screen.
    static platform::Result<std::shared_ptr<GalleryController>> start(
        Application& application, std::filesystem::path layoutFile);

    GalleryController();
    ~GalleryController() override;

    void bind(LayoutBindings& bindings) override;
    void viewDidLoad() override;

    int taps() const { return m_taps; }
    int ticks() const { return m_ticks; }

private:
    void buttonTapped(Button& sender);
    void sliderChanged();
    void segmentChanged();
    void datePicked();
    void springBoxTapped();
    void togglePopover();
    void dropTapped();
    void setStatus(std::string text);

    std::shared_ptr<Label> m_statusLabel;
    std::shared_ptr<Label> m_ticksLabel;
    std::shared_ptr<Slider> m_slider;
    std::shared_ptr<SegmentedControl> m_segments;
    std::shared_ptr<DatePicker> m_picker;
    std::shared_ptr<ParticleView> m_particles;
    std::shared_ptr<View> m_springBox;
    std::shared_ptr<View> m_popBackdrop;
    std::shared_ptr<View> m_popPanel;
    std::shared_ptr<Label> m_pulseLabel;
    std::shared_ptr<View> m_dropArea;

    std::shared_ptr<platform::Timer> m_tickTimer;
    std::unique_ptr<DynamicAnimator> m_animator;
    std::shared_ptr<GravityBehavior> m_gravity;
    int m_taps { 0 };
    int m_ticks { 0 };
};

}
