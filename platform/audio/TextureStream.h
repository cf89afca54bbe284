#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/DropEvents.h"
#include "platform/audio/FloorCursor.h"
#include "platform/audio/RecordingStream.h"
#include "platform/audio/TextureRandom.h"
#include "platform/audio/TextureRecipe.h"

namespace nimbrel::platform {

class BirdEvents;

// A looping recording played without its fixed cycle (decode worker only): the texture of a
// texture voice.
//
// The floor is the recording itself, read by two heads (FloorCursor) that stand half a loop
// apart and move on only while they are heard. The stream plays one head for a segment of random
// length at a random rate near 1, then cross-fades (equal power: the two stretches are
// uncorrelated) to the other at a new rate, and so on: the order in which stretches of the
// loop come back, their cuts and their timing never repeat. Events drawn live are added on top
// (DropEvents, BirdEvents). Everything random comes from the voice's seed and is counted in
// frames, so the same seed gives the same frames whatever blocks the reader asks for.
//
// Passes keep the recording's loop length, so a player's duration, position and number of loops
// mean what they meant; the texture simply goes on across them. The heads' decoders and buffers
// are made when the stream opens (when the player first plays); reading allocates nothing.
class TextureStream final : public RecordingStream {
public:
    // `decoder` is the recording already opened; a second head opens it again.
    TextureStream(std::unique_ptr<Decoder> decoder, std::filesystem::path const& path, TextureRecipe const& recipe,
        std::uint64_t seed);
    ~TextureStream() override;

    std::int64_t remainingInPass() const override { return m_passLength - m_passPosition; }
    std::size_t read(float* interleaved, std::size_t frames) override;
    void beginNextPass(bool loopGoesOn) override;
    bool failed() const override { return m_failed; }
    std::int64_t skippedPackets() const override;

private:
    void renderFloor(float* out, std::size_t frames);
    void beginSegment();
    double drawRate();

    TextureRecipe const m_recipe;
    TextureRandom m_random;
    std::int64_t m_passLength { 0 };
    std::int64_t m_passPosition { 0 };
    bool m_failed { false };

    std::vector<std::unique_ptr<FloorCursor>> m_heads; // none for a silent floor
    std::size_t m_playing { 0 }; // the head heard, or fading in
    double m_rate { 1.0 };
    double m_fadingOutRate { 1.0 };
    std::int64_t m_segmentLeft { 0 }; // frames before the next cross-fade begins
    std::int64_t m_fadeLength { 0 };
    std::int64_t m_fadePosition { -1 }; // -1: no cross-fade running
    std::vector<float> m_scratch;

    std::optional<DropEvents> m_drops;
    std::unique_ptr<BirdEvents> m_birds;
};

}
