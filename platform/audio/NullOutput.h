#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace nimbrel::platform {

// Renders in real time, blocks of 4096 frames (85 ms) paced by the steady clock, and hands each
// block to an optional sink (the file output writes it; the null output drops it). It keeps
// players moving when there is no device. Large blocks keep wake-ups rare (nobody listens, so
// latency does not matter; commands still land within a block of their time). If the thread
// falls behind by more than a few blocks (the machine was suspended), it resumes from now
// instead of racing to catch up.
class NullOutput : public AudioOutput {
public:
    using Sink = std::function<void(float const* interleaved, std::size_t frames)>;
    static constexpr std::size_t blockFrames = 4096;

    explicit NullOutput(Render render, Sink sink = {});
    ~NullOutput() override;
    std::string description() const override { return "no audio output"; }

private:
    void run();

    Render m_render;
    Sink m_sink;
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
};

}
