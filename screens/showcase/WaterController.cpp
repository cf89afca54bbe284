#include "screens/showcase/WaterController.h"

#include "platform/random/Random.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/DynamicAnimator.h"
#include "platform/ui/GravityBehavior.h"
#include "platform/ui/View.h"
#include "screens/showcase/ViewCornerRadius.h"

namespace nimbrel {

using ui::Rect;
using ui::View;

WaterController::WaterController(std::shared_ptr<View> hostView, platform::Random& random)
    : view(std::move(hostView))
    , gravityBehavior(std::make_shared<ui::GravityBehavior>())
    , m_random(random)
{
    animator = std::make_unique<ui::DynamicAnimator>(view);
    gravityBehavior->setGravityDirection({ gravityBehavior->gravityDirection().x, gravityMagnitude });
    animator->addBehavior(gravityBehavior);
}

WaterController::~WaterController() = default;

void WaterController::spawnFirst()
{
    std::vector<std::shared_ptr<View>> batch;
    for (int i = 0; i < dropsPerBatch; ++i) {
        // Unbiased draws: y from -200 to -51 and x from 10 to 359 whatever the host's size, so
        // every drop starts wholly above the top edge and enters through it.
        double const r1 = m_random.arc4random_uniform(150);
        double const r2 = m_random.arc4random_uniform(350);
        auto drop = std::make_shared<View>(Rect { r2 + 10, r1 - 200, dropWidth, dropHeight });
        drop->setName("drop");
        drop->setUserInteractionEnabled(false);
        drop->setBackgroundColor(dropColor);
        drop->setBorderWidth(0);
        setViewCornerRadius(*drop, dropCornerRadius);
        view->addSubview(drop);
        drops.push_back(drop);
        batch.push_back(std::move(drop));
    }
    for (auto const& drop : batch)
        gravityBehavior->addItem(drop);
    cleanUp();
}

// One pass over the drops alive at its start. A drop whose top edge lies strictly below the host
// view's bottom goes; the drop behind it moves into the freed position, which the pass has
// already passed, so it waits for the next pass (0.2 s later).
void WaterController::cleanUp()
{
    auto const count = drops.size();
    double const bottom = view->frame().height;
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= drops.size())
            continue;
        auto const drop = drops[i];
        if (drop->frame().y > bottom) {
            gravityBehavior->removeItem(*drop);
            drop->removeFromSuperview();
            drops.erase(drops.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

}
