#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/audio/VolumeRamp.h"

namespace nimbrel::platform {

struct AudioCore;
struct Voice;

// The logical state of one player, on the main thread. It moves with the run loop's clock, so
// every answer is exact on the manual clock: positions are frames counted from when play began,
// and a run (the passes from a start at the beginning to the end of the last loop) ends at the
// frame its length says, whether or not the mixer has got there yet.
struct PlayerState {
    PlayerState(std::shared_ptr<AudioCore> core, std::filesystem::path path, std::shared_ptr<Voice> voice,
        std::int64_t passFrames);
    ~PlayerState();
    PlayerState(PlayerState const&) = delete;
    PlayerState& operator=(PlayerState const&) = delete;

    Ticks now() const;
    // Frames into the present run at `time`.
    std::int64_t runPositionAt(Ticks time) const;
    // Ends the run if its last pass is over by now.
    void settle();

    std::shared_ptr<AudioCore> const core;
    std::filesystem::path const path;
    std::shared_ptr<Voice> const voice;
    std::int64_t const passFrames;

    int loops { 0 };
    bool playing { false };
    Ticks playStart { 0 };
    std::int64_t runFrames { 0 }; // position in the run when play began, or where it stopped
    std::int64_t minimumPasses { 1 }; // a run lowered to fewer loops still finishes its present pass
    std::uint64_t runsEnded { 0 };
    VolumeRamp volume {};
    float pan { 0 };
};

}
