#include "screens/showcase/DesktopViewController.h"

#include <string>

#include "platform/runloop/RunLoop.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/View.h"
#include "platform/ui/WeatherView.h"
#include "screens/showcase/WaterController.h"
#include "settings/PageAddresses.h"

namespace nimbrel {

using ui::AnimationCurve;
using ui::Transform;
using ui::View;
namespace keys = settings::keys;

DesktopViewController::DesktopViewController(ScreenContext context)
    : ui::ViewController(std::string(layoutName))
    , m_context(std::move(context))
{
}

DesktopViewController::~DesktopViewController()
{
    stopDrops();
}

void DesktopViewController::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("desktopImage", desktopImage);
    bindings.outlet("weatherView", weatherView);
    bindings.outlet("macAppButton", macAppButton);
    bindings.action("closeView:", [this] { closeView(); });
}

void DesktopViewController::viewDidLoad()
{
    // 1. The weather animation fills the host view, under the drops.
    auto weather = std::make_shared<ui::WeatherView>(weatherView->bounds());
    weather->showRainWithLightning();
    weatherView->addSubview(std::move(weather));

    // 2-3.
    startDrops();
    animateDesktopImage();

    // 4. The app button is an image: it takes taps only with user interaction on.
    macAppButton->addTapRecognizer([this](View&) { openApp(); });
    macAppButton->setUserInteractionEnabled(true);
}

void DesktopViewController::startDrops()
{
    // The repeating timer's closure holds the water controller; the one-shot timer's too, until
    // it has fired. Batches at 0.1 s, 0.2 s and then every 0.2 s.
    auto water = std::make_shared<WaterController>(weatherView, m_context.random);
    auto spawn = [water](platform::Timer&) { water->spawnFirst(); };
    auto& loop = m_context.loop;
    water->timer1 = loop.scheduleTimer(spawnInterval, true, spawn);
    m_spawnTimer = water->timer1;
    m_firstSpawn = loop.scheduleTimer(firstSpawnDelay, false, spawn);
}

void DesktopViewController::animateDesktopImage()
{
    std::weak_ptr<ui::ImageView> weakPicture = desktopImage;
    View::animateWithSpring(
        swellDuration, swellDelay, swellDamping, springVelocity, AnimationCurve::EaseIn,
        [&] { desktopImage->setTransform(Transform::scale(swellScale)); },
        [weakPicture](bool) {
            // Back to normal size whether or not the swell ran to its end.
            auto picture = weakPicture.lock();
            if (!picture)
                return;
            View::animateWithSpring(returnDuration, 0, returnDamping, springVelocity, AnimationCurve::EaseIn,
                [&] { picture->setTransform(Transform::identity()); });
        });
}

void DesktopViewController::openApp()
{
    m_context.application.openURL(
        settings::pageAddress(m_context.store, keys::desktopAppAddress, settings::defaults::desktopAppAddress));
}

void DesktopViewController::closeView()
{
    dismissViewController(true);
}

void DesktopViewController::viewDidDisappear(bool animated)
{
    // Gone from the screen: no more batches for nobody to see. The drops stop with the
    // controller, which the invalidated timer releases.
    stopDrops();
    ui::ViewController::viewDidDisappear(animated);
}

void DesktopViewController::stopDrops()
{
    for (auto* timer : { &m_spawnTimer, &m_firstSpawn }) {
        if (auto held = timer->lock())
            held->invalidate();
    }
}

}
