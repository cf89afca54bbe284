#include "platform/audio/Voice.h"

#include "platform/log/Log.h"

namespace nimbrel::platform {

bool Voice::fill(std::size_t frames)
{
    if (broken)
        return false;
    if (!stream) {
        auto decoder = Decoder::open(path);
        if (!decoder) {
            log(decoder.error());
            broken = true;
            return false;
        }
        stream = std::make_unique<LoopingStream>(std::move(decoder.value()));
    }
    frames = std::min(frames, FrameRing::capacity);
    while (ring.readableFrames() < frames && ring.writableFrames() > 0) {
        if (stream->remainingInPass() == 0) {
            int const loops = numberOfLoops.load(std::memory_order_relaxed);
            bool const endsHere = loops >= 0 && passesInRun + 1 >= static_cast<std::int64_t>(loops) + 1;
            if (endsHere && !runEnds.push(ring.framesWritten()))
                break; // too many marks waiting: go on when the mixer has passed some
            passesInRun = endsHere ? 0 : passesInRun + 1;
            stream->beginNextPass(!endsHere);
            continue;
        }
        std::size_t room = ring.writableFrames();
        float* region = ring.writeRegion(room);
        std::size_t const got = stream->read(region, room);
        if (got == 0 && stream->failed()) {
            logf("%s can no longer be read; its player goes silent", path.c_str());
            broken = true;
            return false;
        }
        ring.commitWrite(got);
    }
    return true;
}

}
