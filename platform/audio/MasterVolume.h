#pragma once

#include <memory>

namespace nimbrel::platform {

class AudioSystem;
struct AudioCore;

// The gain on the whole mix, on top of every player's own volume: what a fade of everything at
// once (the sleep timer's last minutes, a stop because the output changed) moves, so that the
// players' volumes, and whatever the screens set them to meanwhile, stay as they are.
//
// Like a player, its logical value lives on the main thread and moves with the run loop's clock;
// the mixer follows the ramps sample-accurately. New systems start at 1, where the mix is left
// untouched. An empty handle does nothing and reads 1. Main thread only.
class MasterVolume {
public:
    MasterVolume() = default;
    static MasterVolume of(AudioSystem& system);

    explicit operator bool() const { return static_cast<bool>(m_core); }

    // A ramp from the present value to `volume` (clamped to 0..1) over `seconds`; 0 sets at once.
    void setVolume(float volume, double seconds = 0);
    float volume() const;
    float targetVolume() const;

private:
    std::shared_ptr<AudioCore> m_core;
};

}
