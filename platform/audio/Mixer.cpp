/*
 * Renders the mix block by block, counting frames in m_frame. Timed commands cut a block into
 * segments: those due are applied, the playing voices are summed from their rings, and the master
 * ramp scales the result; the limiter then runs over the whole block. Commands are taken from the
 * front of the queue, so one that is not yet due holds back those behind it. Removed voices are
 * handed over through m_retired rather than destroyed here.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Voice.h"

namespace nimbrel::platform {

namespace {

// 48000 frames per 10^9 ticks is 6 frames per 125000 ticks: small enough factors that the
// products stay within 64 bits for decades of audio.
static_assert(AudioSystem::sampleRate == 48000);
constexpr std::int64_t framesPerUnit = 6;
constexpr std::int64_t ticksPerUnit = 125000;

// Rounds numerator / denominator to the nearest integer (halves away from zero).
std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator)
{
    // Integer division truncates towards zero, so negatives are negated first to round
    // symmetrically. A frame is about 20833.3 ticks: 10416 ticks give 0 frames and 10417 give 1.
    std::int64_t const half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

}

std::int64_t framesForTicks(Ticks ticks)
{
    return roundedQuotient(ticks * framesPerUnit, ticksPerUnit);
}

std::int64_t FrameMapping::frameFor(Ticks time) const
{
    return anchorFrame + framesForTicks(time - anchorTime);
}

Ticks FrameMapping::timeFor(std::int64_t frame) const
{
    // The inverse of frameFor up to rounding: one frame after the anchor is 20833 ticks, which
    // maps back to one frame.
    return anchorTime + roundedQuotient((frame - anchorFrame) * ticksPerUnit, framesPerUnit);
}

void Mixer::render(float* out, std::size_t frames, FrameMapping const& mapping)
{
    std::int64_t const blockStart = m_frame.load(std::memory_order_relaxed);
    std::memset(out, 0, frames * 2 * sizeof(float));
    std::size_t done = 0;
    while (done < frames) {
        std::int64_t const now = blockStart + static_cast<std::int64_t>(done);
        std::size_t segmentEnd = frames;
        while (MixerCommand const* command = m_commands.front()) {
            // A command whose frame has already passed is applied at once, at the present frame.
            std::int64_t const frame = mapping.immediate ? now : mapping.frameFor(command->time);
            if (frame > now) {
                // For a block starting at frame 48000 and a command due at 48100, this segment
                // ends at 100; the next pass of the outer loop starts there and applies the
                // command.
                segmentEnd = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(frames), frame - blockStart));
                break;
            }
            apply(*command, now, mapping);
            m_commands.pop();
        }
        for (std::size_t i = 0; i < m_voiceCount; ++i)
            mixVoice(*m_voices[i], out + done * 2, now, segmentEnd - done);
        applyMaster(out + done * 2, now, segmentEnd - done);
        done = segmentEnd;
    }
    m_limiter.process(out, frames);
    m_lowestLimiterGain.store(m_limiter.lowestGain(), std::memory_order_relaxed);
    m_frame.store(blockStart + static_cast<std::int64_t>(frames), std::memory_order_release);
}

void Mixer::apply(MixerCommand const& command, std::int64_t frame, FrameMapping const& mapping)
{
    Voice* voice = command.voice;
    switch (command.type) {
    case MixerCommand::Type::Add:
        if (m_voiceCount < maximumVoices) {
            voice->mix = Voice::Mix {};
            // The voice's own gain is folded into the pan matrix, here and on every Pan command,
            // so mixVoice has no separate factor to apply.
            voice->mix.pan = PanGains {}.scaled(voice->gain);
            m_voices[m_voiceCount++] = voice;
        }
        break;
    case MixerCommand::Type::Remove: {
        auto* end = m_voices.begin() + m_voiceCount;
        auto* found = std::find(m_voices.begin(), end, voice);
        // The last voice fills the gap, keeping the first m_voiceCount slots packed. A voice that
        // Add had no room for is not found, but is still retired below.
        if (found != end) {
            *found = m_voices[--m_voiceCount];
            m_voices[m_voiceCount] = nullptr;
        }
        m_retired.push(voice); // a full queue only leaks the voice; it cannot happen in practice
        break;
    }
    case MixerCommand::Type::Play:
        voice->mix.playing = true;
        voice->mix.runsEndedAtPlay = command.runsEnded;
        break;
    case MixerCommand::Type::Stop:
        voice->mix.playing = false;
        break;
    case MixerCommand::Type::Volume: {
        VolumeRamp const& ramp = command.ramp;
        // The ramp keeps its own start time, so a command that arrives late joins the fade partway
        // instead of delaying it. In immediate mode the fade starts at the present frame.
        std::int64_t const start = mapping.immediate ? frame : mapping.frameFor(ramp.startTime);
        voice->mix.volume = RampStepper { ramp.start, ramp.target, start, framesForTicks(toTicks(ramp.length)) };
        break;
    }
    case MixerCommand::Type::Master: {
        VolumeRamp const& ramp = command.ramp;
        std::int64_t const start = mapping.immediate ? frame : mapping.frameFor(ramp.startTime);
        m_master = RampStepper { ramp.start, ramp.target, start, framesForTicks(toTicks(ramp.length)) };
        break;
    }
    case MixerCommand::Type::Pan:
        voice->mix.pan = panGains(command.pan, voice->monoSource).scaled(voice->gain);
        break;
    }
}

void Mixer::mixVoice(Voice& voice, float* out, std::int64_t firstFrame, std::size_t frames)
{
    Voice::Mix& mix = voice.mix;
    std::size_t position = 0;
    while (position < frames && mix.playing) {
        std::size_t wanted = frames - position;
        // If Play was sent with 3 ends counted and the mixer has passed 2, the next mark makes 3
        // and playback goes on; the one after makes 4 and stops it.
        if (std::uint64_t const* mark = voice.runEnds.front()) {
            std::uint64_t const read = voice.ring.framesRead();
            if (*mark <= read) {
                voice.runEnds.pop();
                // The run ended here; unless the main thread has already started the next one
                // (it saw the end first), the player stops.
                if (++mix.runEndsPassed > mix.runsEndedAtPlay)
                    mix.playing = false;
                continue;
            }
            // Reading stops exactly at the mark, so the end is handled before any frame of the
            // next run is mixed.
            wanted = std::min<std::size_t>(wanted, static_cast<std::size_t>(*mark - read));
        }
        std::size_t count = wanted;
        // The ring shortens count where its storage wraps; the loop then comes round for the rest.
        float const* source = voice.ring.readRegion(count);
        // The ring is empty, so this voice adds nothing more to the segment. It stays playing and
        // later resumes at the next unread frame, late rather than skipping ahead.
        if (count == 0) {
            m_underrunFrames.fetch_add(frames - position, std::memory_order_relaxed);
            break;
        }
        float* target = out + position * 2;
        std::int64_t const frame = firstFrame + static_cast<std::int64_t>(position);
        PanGains const pan = mix.pan;
        auto add = [&](std::size_t i, float gain) {
            float const inLeft = source[i * 2];
            float const inRight = source[i * 2 + 1];
            target[i * 2] += (inLeft * pan.leftFromLeft + inRight * pan.leftFromRight) * gain;
            target[i * 2 + 1] += (inLeft * pan.rightFromLeft + inRight * pan.rightFromRight) * gain;
        };
        if (mix.volume.isConstantFrom(frame)) {
            float const gain = mix.volume.target;
            // A silent voice skips the mixing, but its frames are still consumed below so that it
            // keeps its place in time.
            if (gain != 0.0f)
                for (std::size_t i = 0; i < count; ++i)
                    add(i, gain);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                add(i, mix.volume.valueAt(frame + static_cast<std::int64_t>(i)));
        }
        voice.ring.consume(count);
        position += count;
    }
}

void Mixer::applyMaster(float* out, std::int64_t firstFrame, std::size_t frames) const
{
    if (m_master.isConstantFrom(firstFrame)) {
        float const gain = m_master.target;
        // At a gain of exactly 1 the samples are left untouched.
        if (gain != 1.0f)
            for (std::size_t i = 0; i < frames * 2; ++i)
                out[i] *= gain;
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        float const gain = m_master.valueAt(firstFrame + static_cast<std::int64_t>(i));
        out[i * 2] *= gain;
        out[i * 2 + 1] *= gain;
    }
}

double Mixer::deepestLimitingDb() const
{
    // A lowest gain of 0.5 reads as about 6.02 dB, and 1 as 0 dB.
    return 20.0 * std::log10(1.0 / m_lowestLimiterGain.load(std::memory_order_relaxed));
}

}
