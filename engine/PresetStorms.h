#pragma once

#include "platform/runloop/ScopedTimer.h"

namespace nimbrel::platform {
class Random;
class RunLoop;
}

namespace nimbrel {

class Fades;
class SoundBank;
class ThunderScheduler;

// The codes addElementsToStorm takes: a preset kind's thunder, or a mood pad.
enum class StormElement {
    SummerThunder = 1, // 20 claps a window
    SpringThunder = 2, // 5 claps a window
    HeavyThunder = 3, // 50 claps a window
    SleepPad = 6,
    RelaxPad = 7,
    StudyPad = 8,
};

// The element code for the custom storm's mood selector value (2 Sleep, 3 Relax, 4 Study;
// 1 None gives a code that adds nothing).
constexpr int moodElementCode(int presetMood)
{
    return presetMood + 4;
}

// Preset storms: a rain bed with, by kind, birdsong and a thunder schedule, started together
// when a storm kind is picked; and the building blocks the custom storm reuses (thunder of an
// intensity, mood pads, the heavy-rain add-in). Main thread only.
class PresetStorms {
public:
    PresetStorms(
        platform::RunLoop& loop, platform::Random& random, SoundBank& bank, Fades& fades, ThunderScheduler& thunder);

    // Starts kind 1 Summer, 2 Spring, 3 Heavy or 4 Rolling (the storm before is already
    // stopped); any other kind does nothing.
    void start(int kind);

    void addElementsToStorm(int code);
    // Codes 0-3 as the thunder table says, and 4: a 50-clap window (the Heavy preset's density).
    void addThunder(int code);
    // Flag 1: heavy rain swells in over the storm for a while (the custom storm's random approach).
    void randomStormAddin(int flag);

    // Calls off the add-in's pending recede.
    void cancel() { m_randomStormRecede.invalidate(); }

    platform::ScopedTimer const& randomStormPart() const { return m_randomStormPart; }

private:
    platform::RunLoop& m_loop;
    platform::Random& m_random;
    SoundBank& m_bank;
    Fades& m_fades;
    ThunderScheduler& m_thunder;
    platform::ScopedTimer m_randomStormPart;
    // The add-in's recede, once, 250 s after it swelled in.
    platform::ScopedTimer m_randomStormRecede;
};

}
