#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Color.h"

namespace nimbrel::platform {
class Random;
class Timer;
}
namespace nimbrel::ui {
class DynamicAnimator;
class GravityBehavior;
class View;
}

namespace nimbrel {

// The showcase's falling drops: each spawnFirst adds a batch of five thin streaks above the host
// view's top edge, hands them to one gravity behaviour (straight down at twice standard gravity,
// 2000 points/s²) and clears away drops that have fallen wholly below the host view.
//
// The controller is held by its repeating spawn timer (timer1, whose closure keeps it); it holds
// the host view. Invalidating timer1 releases the timer's closure and with it the controller,
// whose animator then goes and the drops stop where they are. Main thread only.
class WaterController {
public:
    static constexpr int dropsPerBatch = 5;
    static constexpr double dropWidth = 1;
    static constexpr double dropHeight = 30;
    static constexpr double dropCornerRadius = 2;
    static constexpr double gravityMagnitude = 2.0; // times standard gravity

    // Sets up the colour, the physics in the host view's coordinates and an empty drop list.
    WaterController(std::shared_ptr<ui::View> hostView, platform::Random& random);
    ~WaterController();
    WaterController(WaterController const&) = delete;
    WaterController& operator=(WaterController const&) = delete;

    // One batch: five drops between x = 10 and 359 and y = -200 and -51, then one clean-up pass.
    void spawnFirst();

    std::shared_ptr<ui::View> view;
    // The drops now alive, oldest first.
    std::vector<std::shared_ptr<ui::View>> drops;
    ui::Color dropColor { 0.56, 0.76, 0.85, 0.7 };
    std::unique_ptr<ui::DynamicAnimator> animator;
    std::shared_ptr<ui::GravityBehavior> gravityBehavior;
    // The repeating spawn timer, stored by the showcase screen.
    std::shared_ptr<platform::Timer> timer1;

private:
    void cleanUp();

    platform::Random& m_random;
};

}
