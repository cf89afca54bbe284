/*
 * Turns a looping recording into a texture without a fixed cycle: two read heads on the same
 * recording take turns playing segments of random length, joined by cross-fades, with drops and
 * birds laid over them. read() cuts a request into blocks, renderFloor fills each one and the
 * events are then added to it. Segment, fade and rate are kept between calls, so a fade may span
 * several reads.
 */
#include "platform/audio/TextureStream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/BirdEvents.h"

namespace nimbrel::platform {

namespace {

constexpr double sampleRate = 48000.0;
// Frames rendered at a time: the cross-fade's scratch buffer.
constexpr std::size_t blockFrames = 512;

// Seconds to frames, 0.5 giving 24000. The minimum of 1 keeps the fade's division by its length
// defined and the render loop moving.
std::int64_t seconds(double value)
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(value * sampleRate)));
}

}

TextureStream::TextureStream(std::unique_ptr<Decoder> decoder, std::filesystem::path const& path,
    TextureRecipe const& recipe, std::uint64_t seed)
    : m_recipe(recipe)
    , m_random(seed)
    , m_scratch(blockFrames * 2, 0.0f)
{
    // Read first, because the decoder is moved into the first head below.
    LoopPoints const loop = decoder->loopPoints();
    m_passLength = loop.length;
    if (!recipe.floor.silent) {
        auto second = Decoder::open(path);
        if (!second) {
            m_failed = true;
            return;
        }
        // The heads start half a loop apart, each somewhere in its own half.
        std::int64_t const half = std::max<std::int64_t>(1, loop.length / 2);
        // For a loop of 480000 frames the heads start in 0..239999 and 240000..479999. The order
        // of these draws, then rate and segment, is part of what a seed reproduces.
        auto startIn = [&](std::int64_t from) {
            return from + static_cast<std::int64_t>(m_random.below(static_cast<std::uint64_t>(half)));
        };
        m_heads.push_back(std::make_unique<FloorCursor>(std::move(decoder), startIn(0)));
        m_heads.push_back(std::make_unique<FloorCursor>(std::move(second.value()), startIn(half)));
        m_failed = std::any_of(m_heads.begin(), m_heads.end(), [](auto const& head) { return head->failed(); });
        m_rate = drawRate();
        beginSegment();
    }
    // Drops and birds get seeds of their own, so switching them on leaves the floor's draws as
    // they were.
    if (recipe.drops.perSecond > 0.0)
        m_drops.emplace(recipe.drops, seed ^ 0x5851f42d4c957f2dull);
    if (recipe.birds.birds > 0)
        m_birds = std::make_unique<BirdEvents>(recipe.birds, seed ^ 0x14057b7ef767814full);
}

TextureStream::~TextureStream() = default;

double TextureStream::drawRate()
{
    return 1.0 + m_random.uniform(-m_recipe.floor.rateSpread, m_recipe.floor.rateSpread);
}

// Counts the frames the head plays alone; the cross-fade that follows comes on top.
void TextureStream::beginSegment()
{
    m_segmentLeft = seconds(m_random.uniform(m_recipe.floor.segmentShortest, m_recipe.floor.segmentLongest));
}

std::int64_t TextureStream::skippedPackets() const
{
    std::int64_t packets = 0;
    for (auto const& head : m_heads)
        packets += head->skippedPackets();
    return packets;
}

// Overwrites `out`, so it must run before the events are added. A negative m_fadePosition means
// one head plays alone; otherwise m_playing is the incoming head and the other is fading out.
void TextureStream::renderFloor(float* out, std::size_t frames)
{
    if (m_heads.empty()) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    while (frames > 0) {
        if (m_fadePosition < 0) {
            auto const count
                = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), m_segmentLeft));
            m_heads[m_playing]->produce(out, count, m_rate);
            out += count * 2;
            frames -= count;
            m_segmentLeft -= static_cast<std::int64_t>(count);
            if (m_segmentLeft == 0) {
                // Cross-fade to the other head, at a new rate, over a length of its own.
                m_fadingOutRate = m_rate;
                m_rate = drawRate();
                m_playing = 1 - m_playing;
                m_fadeLength
                    = seconds(m_random.uniform(m_recipe.floor.crossfadeShortest, m_recipe.floor.crossfadeLongest));
                m_fadePosition = 0;
            }
            continue;
        }
        // Capped at blockFrames because the outgoing head is rendered into the scratch buffer.
        auto const count = static_cast<std::size_t>(std::min<std::int64_t>({ static_cast<std::int64_t>(frames),
            m_fadeLength - m_fadePosition, static_cast<std::int64_t>(blockFrames) }));
        m_heads[1 - m_playing]->produce(m_scratch.data(), count, m_fadingOutRate);
        m_heads[m_playing]->produce(out, count, m_rate);
        // Equal power: the incoming head rises as sin, the outgoing falls as cos of a quarter turn,
        // the pair turned frame by frame by a fixed rotation (no trigonometry per frame).
        double const quarter = std::numbers::pi / 2.0 / static_cast<double>(m_fadeLength);
        // The half-frame offset keeps the fade symmetric: over 4 frames the angles are 11.25,
        // 33.75, 56.25 and 78.75 degrees. Starting afresh from sin and cos here keeps rounding
        // from building up across blocks.
        double const first = (static_cast<double>(m_fadePosition) + 0.5) * quarter;
        double in = std::sin(first), outGain = std::cos(first);
        double const turnSin = std::sin(quarter), turnCos = std::cos(quarter);
        for (std::size_t i = 0; i < count; ++i) {
            out[i * 2] = out[i * 2] * static_cast<float>(in) + m_scratch[i * 2] * static_cast<float>(outGain);
            out[i * 2 + 1]
                = out[i * 2 + 1] * static_cast<float>(in) + m_scratch[i * 2 + 1] * static_cast<float>(outGain);
            // Held apart because outGain's step still needs the old `in`.
            double const nextIn = in * turnCos + outGain * turnSin;
            outGain = outGain * turnCos - in * turnSin;
            in = nextIn;
        }
        out += count * 2;
        frames -= count;
        m_fadePosition += static_cast<std::int64_t>(count);
        if (m_fadePosition == m_fadeLength) {
            m_fadePosition = -1;
            beginSegment();
        }
    }
    // Checked after the frames are written: the read that meets a failure still returns its count,
    // and later ones return 0.
    m_failed = m_failed || std::any_of(m_heads.begin(), m_heads.end(), [](auto const& head) { return head->failed(); });
}

// Stops at the end of the pass: 4096 frames asked with 1000 remaining gives 1000, rendered as
// blocks of 512 and 488.
std::size_t TextureStream::read(float* out, std::size_t frames)
{
    if (m_failed)
        return 0;
    auto const count
        = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), remainingInPass()));
    for (std::size_t done = 0; done < count;) {
        std::size_t const block = std::min(blockFrames, count - done);
        float* region = out + done * 2;
        renderFloor(region, block);
        if (m_drops)
            m_drops->addTo(region, block);
        if (m_birds)
            m_birds->addTo(region, block);
        done += block;
    }
    m_passPosition += static_cast<std::int64_t>(count);
    return count;
}

void TextureStream::beginNextPass(bool)
{
    // The texture goes on across passes (and across a run that ended): it has no cycle to restart.
    m_passPosition = 0;
}

}
