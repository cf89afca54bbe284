/*
 * Builds a screen from a layout file whose controls answer in ways a test can observe. make
 * creates the controller; bind ties the layout's names to member pointers and handlers, and has to
 * come before viewDidLoad, which dereferences those pointers. After that, control events run the
 * private handlers, several of which leave their result in one shared status label, while a
 * repeating timer counts on its own. dropTapped feeds views to the gravity behaviour that
 * viewDidLoad set up.
 */
#include "support/GalleryController.h"

#include <cmath>
#include <cstdio>

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/DynamicAnimator.h"
#include "platform/ui/GravityBehavior.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/ParticleView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"

namespace nimbrel::ui {

namespace {

// The page sheet the gallery presents: a plain screen with a title and a close button.
class GallerySheet final : public ViewController {
public:
    void viewDidLoad() override
    {
        auto const& root = view();
        root->setBackgroundColor(Color::rgb(0.95, 0.95, 0.97));
        // The frames suit a width of 375: 20 + 335 leaves 20 on the right, and the button, from
        // 137 to 237, is centred to within a point.
        auto title = std::make_shared<Label>(Rect { 20, 20, 335, 30 });
        title->setName("sheetTitle");
        title->setText("Sheet");
        title->setAlignment(TextAlignment::Center);
        root->addSubview(title);
        auto close = std::make_shared<Button>(Rect { 137, 80, 100, 40 });
        close->setName("dismissButton");
        close->setTitle("Close");
        close->setBackgroundColor(Color::rgb(0.8, 0.8, 0.85));
        // The button that stores this action hangs in the controller's own view, so a strong
        // pointer here would let the sheet keep itself alive.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        close->addAction(ControlEvent::TouchUpInside, [weakSelf](View&) {
            if (auto self = weakSelf.lock())
                self->dismissViewController(true);
        });
        root->addSubview(close);
    }
};

// Keeps one decimal, so 12.34 gives "12.3"; snprintf cuts a longer text at 31 characters instead
// of overrunning the buffer.
std::string formatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}

GalleryController::GalleryController() = default;

// The tick callback writes through a bare this, so the timer is stopped before the members go. It
// is null if viewDidLoad never ran.
GalleryController::~GalleryController()
{
    if (m_tickTimer)
        m_tickTimer->invalidate();
}

std::shared_ptr<GalleryController> GalleryController::make(Application& application, std::filesystem::path layoutFile)
{
    application.registerController("GallerySheet", [] { return std::make_shared<GallerySheet>(); });
    auto gallery = std::make_shared<GalleryController>();
    gallery->setLayoutFile(std::move(layoutFile));
    return gallery;
}

platform::Result<std::shared_ptr<GalleryController>> GalleryController::start(
    Application& application, std::filesystem::path layoutFile)
{
    auto gallery = make(application, std::move(layoutFile));
    if (auto status = application.setRootViewController(gallery); !status)
        return platform::Result<std::shared_ptr<GalleryController>>::failure(status.error());
    return gallery;
}

void GalleryController::bind(LayoutBindings& bindings)
{
    bindings.outlet("statusLabel", m_statusLabel);
    bindings.outlet("ticksLabel", m_ticksLabel);
    bindings.outlet("slider", m_slider);
    bindings.outlet("segments", m_segments);
    bindings.outlet("picker", m_picker);
    bindings.outlet("particles", m_particles);
    bindings.outlet("springBox", m_springBox);
    bindings.outlet("popBackdrop", m_popBackdrop);
    bindings.outlet("popPanel", m_popPanel);
    bindings.outlet("pulseLabel", m_pulseLabel);
    bindings.outlet("dropArea", m_dropArea);

    bindings.action<Button>("buttonTapped", [this](Button& sender) { buttonTapped(sender); });
    bindings.action("sliderChanged", [this] { sliderChanged(); });
    bindings.action("segmentChanged", [this] { segmentChanged(); });
    bindings.action("datePicked", [this] { datePicked(); });
    bindings.action("springBoxTapped", [this] { springBoxTapped(); });
    bindings.action("togglePopover", [this] { togglePopover(); });
    bindings.action("openLink", [] { Application::shared().openURL("https://example.org/nimbrel"); });
    bindings.action("share", [] {
        Application::shared().share(
            ShareItems { "You should check out Nimbrel", "https://example.org/nimbrel", "shareicon.png" });
    });
    bindings.action("dropTapped", [this] { dropTapped(); });
}

void GalleryController::viewDidLoad()
{
    // A default-mode timer: it waits while the page drags the slider.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // Fires every 0.25 s, so at most about four ticks a second. The weak pointer is tested before
    // any member is touched; a strong one would tie the controller's life to a timer it owns
    // itself.
    m_tickTimer = Application::shared().runLoop().scheduleTimer(tickInterval, true, [this, weakSelf](platform::Timer&) {
        if (weakSelf.expired())
            return;
        ++m_ticks;
        m_ticksLabel->setText("ticks: " + std::to_string(m_ticks));
    });

    Emitter emitter;
    auto const frame = m_particles->modelFrame();
    emitter.position = { frame.width / 2, frame.height };
    emitter.size = { frame.width, 1 };
    emitter.shape = EmitterShape::Line;
    emitter.cell.color = Color::rgb(0.6, 0.8, 1.0, 0.8);
    // With 20 births a second and a life of 2 seconds, the view levels off at about 40 particles.
    emitter.cell.birthRate = 20;
    emitter.cell.lifetime = 2;
    emitter.cell.velocity = 40;
    emitter.cell.velocityRange = 10;
    emitter.cell.longitude = M_PI / 2;
    emitter.cell.yAcceleration = 20;
    emitter.cell.scale = 1;
    m_particles->setTransform(Transform::scale(1, -1));
    m_particles->setEmitter(emitter);

    // Fades from 1 to 0 in 5 seconds and back in another 5, so a full cycle takes 10 seconds.
    auto pulse = LayerAnimation::basic(LayerKeyPath::Opacity, 1.0, 0.0, 5.0);
    pulse.autoreverses = true;
    pulse.repeatCount = LayerAnimation::forever;
    m_pulseLabel->addAnimation(pulse, "opacity");

    m_animator = std::make_unique<DynamicAnimator>(m_dropArea);
    m_gravity = std::make_shared<GravityBehavior>();
    m_gravity->setGravityDirection({ 0, 2.0 });
    m_animator->addBehavior(m_gravity);
}

void GalleryController::setStatus(std::string text)
{
    m_statusLabel->setText(std::move(text));
}

void GalleryController::buttonTapped(Button& sender)
{
    ++m_taps;
    sender.setSelected(!sender.isSelected());
    setStatus("taps: " + std::to_string(m_taps));
}

void GalleryController::sliderChanged()
{
    setStatus("slider: " + formatNumber(m_slider->value()));
}

void GalleryController::segmentChanged()
{
    setStatus("segment: " + m_segments->value());
}

void GalleryController::datePicked()
{
    // With no date picked the status reads "date: 0". The fraction is dropped toward zero, 12.9
    // giving 12, and the integer cast keeps to_string from printing decimals.
    auto const date = m_picker->date().value_or(0);
    setStatus("date: " + std::to_string(static_cast<long long>(std::trunc(date))));
}

void GalleryController::springBoxTapped()
{
    auto box = m_springBox;
    // The small scale is set outside the animation block, so it applies at once and becomes the
    // spring's starting point; inside the block it would only be overwritten by the identity.
    box->setTransform(Transform::scale(0.01));
    View::animateWithSpring(springDuration, 0, springDamping, springVelocity, AnimationCurve::EaseOut,
        [box] { box->setTransform(Transform::identity()); });
    setStatus("spring");
}

void GalleryController::togglePopover()
{
    // The pop-over choreography of the main screen: backdrop at once, panel springs in after
    // 0.1 s; closing shrinks the panel over 0.2 s and hides the backdrop at once.
    auto panel = m_popPanel;
    if (m_popBackdrop->isHidden()) {
        m_popBackdrop->setHidden(false);
        // Shrinking comes before unhiding, or the panel would show at its old scale during the 0.1
        // s delay.
        panel->setTransform(Transform::scale(0.01));
        panel->setHidden(false);
        View::animateWithSpring(
            0.2, 0.1, 0.5, 1.5, AnimationCurve::EaseOut, [panel] { panel->setTransform(Transform::identity()); });
        return;
    }
    panel->setHidden(false);
    // The panel is hidden in the completion, since hiding it now would leave no shrinking to see.
    // The completion's flag is ignored, so the panel is hidden whether or not the animation ran to
    // its end.
    View::animate(
        0.2, 0, AnimationCurve::EaseOut, [panel] { panel->setTransform(Transform::scale(0.01)); },
        [panel](bool) { panel->setHidden(true); });
    m_popBackdrop->setHidden(true);
}

void GalleryController::dropTapped()
{
    // Five drops above the drop area's top edge, falling at twice the standard gravity.
    for (int i = 0; i < 5; ++i) {
        // The first drop spans y -40 to -10 at x 10, the fifth -80 to -50 at x 90, so they start
        // out of the area and enter one after another.
        auto drop = std::make_shared<View>(Rect { 10.0 + i * 20.0, -40.0 - i * 10.0, 1, 30 });
        drop->setBackgroundColor(Color::rgb(0.56, 0.76, 0.85, 0.7));
        drop->setCornerRadius(2);
        m_dropArea->addSubview(drop);
        m_gravity->addItem(drop);
    }
    // Drops wholly below the area are cleared away.
    auto const height = m_dropArea->modelFrame().height;
    // Loops over a copy, because removeItem changes the behaviour's own list. This sweep runs only
    // on a tap, so drops that have fallen out stay until the next one; those just added have a
    // negative y and are kept.
    for (auto const& item : std::vector(m_gravity->items())) {
        if (item->frame().y > height) {
            m_gravity->removeItem(*item);
            item->removeFromSuperview();
        }
    }
}

}
