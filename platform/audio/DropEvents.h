#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/audio/TextureRandom.h"
#include "platform/audio/TextureRecipe.h"

namespace nimbrel::platform {

// Near drops drawn live (decode worker only): each drop is synthesised when it falls, so no two
// are alike and no sequence of them comes back. Drops fall as a Poisson process at the recipe's
// rate; their times are counted in frames from the voice's start, so the drops are the same
// whatever blocks the caller asks for. Allocates nothing: a drop that finds every voice busy is
// left out (at the beds' rates a voice is nearly always free).
class DropEvents {
public:
    DropEvents(DropRecipe const& recipe, std::uint64_t seed);

    // Adds the drops falling in the next `frames` frames to `out` (interleaved stereo).
    void addTo(float* out, std::size_t frames);

private:
    enum class Sound { Bubble, Mode, Ricker };
    struct Drop {
        Sound sound { Sound::Mode };
        std::int64_t framesLeft { 0 }; // 0: the voice is free
        double phase { 0.0 }; // radians
        double step { 0.0 }; // radians per frame
        double stepGrowth { 0.0 }; // added to step every frame (a bubble's rising pitch)
        double envelope { 0.0 };
        double decay { 1.0 }; // envelope factor per frame
        double x { 0.0 }; // a mode's rotating pair
        double y { 0.0 };
        double turnCos { 1.0 };
        double turnSin { 0.0 };
        double time { 0.0 }; // Ricker: seconds from its centre
        double width { 0.0 }; // Ricker: pi^2 f^2
        float left { 0.0f };
        float right { 0.0f };
    };

    void start(Drop& drop);
    void render(float* out, std::size_t frames);

    DropRecipe m_recipe;
    TextureRandom m_random;
    double m_lambda; // Marshall-Palmer slope for the rain rate, per mm
    double m_untilNext { 0.0 }; // frames until the next drop falls
    std::array<Drop, 48> m_drops {};
};

}
