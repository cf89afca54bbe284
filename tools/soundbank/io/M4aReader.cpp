/*
 * Decodes a recording into memory and rebuilds from it what a looping player puts out.
 * readRecording drains a newly opened decoder through readFrames, refuses a file that ends early,
 * and attaches the loop layout and gain found in the tags. playLoop then works on the decoded
 * frames alone; it does not apply the gain.
 */
#include "tools/soundbank/io/M4aReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/Decoder.h"
#include "platform/audio/LoopCrossfade.h"

namespace nimbrel::soundbank {

StereoBuffer readFrames(platform::Decoder& decoder)
{
    constexpr std::size_t block = 8192;
    auto const length = static_cast<std::size_t>(decoder.length() - decoder.position());
    StereoBuffer frames(length);
    std::vector<float> interleaved(2 * block);
    std::size_t done = 0;
    while (done < length) {
        std::size_t const got = decoder.read(interleaved.data(), std::min(block, length - done));
        // A read of nothing ends the loop early; the buffers are then cut to what arrived, so the
        // caller can tell from their size.
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got; ++i) {
            frames.left[done + i] = interleaved[2 * i];
            frames.right[done + i] = interleaved[2 * i + 1];
        }
        done += got;
    }
    frames.left.resize(done);
    frames.right.resize(done);
    return frames;
}

platform::Result<DecodedRecording> readRecording(std::filesystem::path const& path)
{
    auto opened = platform::Decoder::open(path);
    if (!opened)
        return platform::Failure { opened.error() };
    platform::Decoder& decoder = *opened.value();
    DecodedRecording recording;
    recording.frames = readFrames(decoder);
    if (recording.frames.frames() != static_cast<std::size_t>(decoder.length()))
        return platform::Failure { path.string() + " ended after " + std::to_string(recording.frames.frames()) + " of "
            + std::to_string(decoder.length()) + " frames" };
    // Without valid tags the layout stays empty, which makes playLoop repeat the whole file.
    if (auto const& points = decoder.loopPoints(); points.fromTags)
        recording.loop = LoopLayout { static_cast<std::size_t>(points.start), static_cast<std::size_t>(points.length),
            static_cast<std::size_t>(points.crossfade) };
    // The linear playback gain becomes decibels: 1.0 gives 0 and 0.5 about -6.02.
    recording.gainDb = 20.0 * std::log10(static_cast<double>(decoder.playbackGain()));
    return recording;
}

StereoBuffer playLoop(StereoBuffer const& x, std::optional<LoopLayout> const& loop, int passes)
{
    if (!loop) {
        StereoBuffer out(x.frames() * static_cast<std::size_t>(passes));
        for (std::size_t i = 0; i < out.frames(); ++i) {
            out.left[i] = x.left[i % x.frames()];
            out.right[i] = x.right[i % x.frames()];
        }
        return out;
    }
    auto const [start, length, crossfade] = *loop;
    StereoBuffer out(length * static_cast<std::size_t>(passes));
    for (int pass = 0; pass < passes; ++pass)
        for (std::size_t i = 0; i < length; ++i) {
            std::size_t const o = static_cast<std::size_t>(pass) * length + i;
            // The first pass has nothing before it to blend with. With start 4096 and length
            // 48000, pass 1 begins from x[52096], the frame that follows the previous pass's last
            // one, x[52095], and blends into x[4096]. So x must hold at least crossfade frames
            // after the loop.
            if (pass > 0 && i < crossfade) {
                auto const frame = static_cast<std::int64_t>(i);
                auto const fade = static_cast<std::int64_t>(crossfade);
                out.left[o] = platform::loopCrossfadeSample(x.left[start + length + i], x.left[start + i], frame, fade);
                out.right[o]
                    = platform::loopCrossfadeSample(x.right[start + length + i], x.right[start + i], frame, fade);
            } else {
                out.left[o] = x.left[start + i];
                out.right[o] = x.right[start + i];
            }
        }
    return out;
}

}
