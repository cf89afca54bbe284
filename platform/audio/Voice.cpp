/*
 * Keeps a voice's ring filled ahead of the mixer. The first fill that needs sound opens one of
 * three streams: an assembled clap, which takes precedence, a texture or the plain recording.
 * Later fills copy decoded frames into the ring and, at a pass end, weigh the passes played
 * against the loop count to go on or to queue a run-end mark. An unreadable source sets broken,
 * after which fill returns false at once.
 */
#include "platform/audio/Voice.h"

#include "platform/audio/ClapStream.h"
#include "platform/audio/TextureStream.h"
#include "platform/log/Log.h"

namespace nimbrel::platform {

namespace {

void tell(Voice const& voice, RecordingProblems::Kind kind, std::string const& reason)
{
    if (voice.recordingProblems)
        voice.recordingProblems->report(voice.path, kind, reason);
    else
        log(escapedForLog(voice.path.string()) + ": " + reason);
}

}

bool Voice::fill(std::size_t frames)
{
    if (broken)
        return false;
    if (!stream && clap) {
        auto built = ClapStream::open(clap, [this](std::filesystem::path const& file, std::string const& reason) {
            if (recordingProblems)
                recordingProblems->report(file, RecordingProblems::Kind::Unplayable, reason);
        });
        if (!built) {
            tell(*this, RecordingProblems::Kind::Unplayable, built.error());
            broken = true;
            return false;
        }
        stream = std::move(built.value());
    }
    if (!stream) {
        // A texture voice not yet played returns true with nothing opened and no frames written,
        // since false would mean a broken recording.
        if (texture && !played.load(std::memory_order_relaxed))
            return true;
        auto decoder = Decoder::open(path);
        if (!decoder) {
            tell(*this, RecordingProblems::Kind::Unplayable, decoder.error());
            broken = true;
            return false;
        }
        if (texture)
            stream = std::make_unique<TextureStream>(std::move(decoder.value()), path, texture->recipe, texture->seed);
        else
            stream = std::make_unique<LoopingStream>(std::move(decoder.value()));
    }
    frames = std::min(frames, FrameRing::capacity);
    while (ring.readableFrames() < frames && ring.writableFrames() > 0) {
        if (stream->remainingInPass() == 0) {
            int const loops = numberOfLoops.load(std::memory_order_relaxed);
            // The count is of repeats after the first pass: 0 ends after one pass, 2 after the
            // third (passesInRun is 2, and 3 >= 3), a negative value never. With >=, a count
            // lowered mid-run still ends it; the 64-bit sum keeps INT_MAX + 1 from overflowing.
            bool const endsHere = loops >= 0 && passesInRun + 1 >= static_cast<std::int64_t>(loops) + 1;
            if (endsHere && !runEnds.push(ring.framesWritten()))
                break; // too many marks waiting: go on when the mixer has passed some
            // Reached only once any mark is queued: after the break above, the next fill meets the
            // same pass end with passesInRun unchanged.
            passesInRun = endsHere ? 0 : passesInRun + 1;
            stream->beginNextPass(!endsHere);
            continue;
        }
        std::size_t room = ring.writableFrames();
        float* region = ring.writeRegion(room);
        std::size_t const got = stream->read(region, room);
        if (got == 0 && stream->failed()) {
            tell(*this, RecordingProblems::Kind::Unplayable, "it can no longer be read; its player goes silent");
            broken = true;
            return false;
        }
        ring.commitWrite(got);
    }
    // Told once, after a fill that reads on past the damage, so the count covers the whole
    // scratch rather than its first packet.
    if (!damageTold && stream->skippedPackets() > 0) {
        damageTold = true;
        std::int64_t const packets = stream->skippedPackets();
        tell(*this, RecordingProblems::Kind::Damaged,
            std::to_string(packets) + " undecodable packet" + (packets == 1 ? "" : "s") + " skipped");
    }
    return true;
}

}
