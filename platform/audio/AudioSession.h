#pragma once

#include <functional>

#include "platform/ObserverList.h"

namespace nimbrel::platform {

// The type value of an interruption notification: 1 = an interruption began; any other value
// means it ended (the output uses 0).
inline constexpr int AudioSessionInterruptionTypeBegan = 1;
inline constexpr int AudioSessionInterruptionTypeEnded = 0;

// The app's audio session: the activation the storm engine sets at launch (deactivate, then
// activate) and the interruption notifications it observes. On Linux the sound server mixes
// every application's audio anyway, so there is no category to choose, and activation is
// recorded and reported without ever holding playback back.
//
// Interruptions come from the output: when the audio device is lost while playing, observers get
// type 1 (began); when a default device is back and reopened, type 0 (ended). Observers run on the
// main thread, in registration order, while their subscription lives (it may end inside a
// notification). Main thread only, except where noted.
class AudioSession {
public:
    using InterruptionObserver = std::function<void(int type)>;

    AudioSession() = default;
    AudioSession(AudioSession const&) = delete;
    AudioSession& operator=(AudioSession const&) = delete;

    // True when the call took effect (always, on Linux); callers may ignore it.
    bool setActive(bool active);

    bool isActive() const { return m_active; }

    [[nodiscard]] Subscription addInterruptionObserver(InterruptionObserver observer);

    // Delivers an interruption notification to every observer now (main thread). The outputs
    // reach it through RunLoop::post; tests call it directly.
    void postInterruption(int type);

private:
    bool m_active { false };
    ObserverList<int> m_observers;
};

}
