#pragma once

#include <cstdint>
#include <functional>

#include "platform/ObserverList.h"

namespace nimbrel::platform {

enum class AudioSessionCategory {
    SoloAmbient, // the state of a session nobody configured
    Ambient,
    Playback,
};

// Category options (a bit set). Mixing with other applications' audio is option value 1.
inline constexpr std::uint32_t AudioSessionCategoryOptionMixWithOthers = 1;

// The type value of an interruption notification: 1 = an interruption began; any other value
// means it ended (the output uses 0).
inline constexpr int AudioSessionInterruptionTypeBegan = 1;
inline constexpr int AudioSessionInterruptionTypeEnded = 0;

// The app's audio session: the contract the storm engine configures at launch (deactivate,
// category playback with mix-with-others, activate) and the interruption notifications it
// observes. On Linux the sound server mixes every application's audio anyway, so category and
// activation are recorded and reported, and playback is never held back by them.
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
    bool setCategory(AudioSessionCategory category, std::uint32_t options = 0);

    bool isActive() const { return m_active; }
    AudioSessionCategory category() const { return m_category; }
    std::uint32_t categoryOptions() const { return m_options; }

    [[nodiscard]] Subscription addInterruptionObserver(InterruptionObserver observer);

    // Delivers an interruption notification to every observer now (main thread). The outputs
    // reach it through RunLoop::post; tests call it directly.
    void postInterruption(int type);

private:
    bool m_active { false };
    AudioSessionCategory m_category { AudioSessionCategory::SoloAmbient };
    std::uint32_t m_options { 0 };
    ObserverList<int> m_observers;
};

}
