#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/Result.h"

namespace nimbrel::platform {

// Where one pass of a looping player lies in the decoded stream. A file carrying the loop tags
// (RecordingTags.h, in 48 kHz frames) holds
// [tail of the loop | the loop | head of the loop]; a pass is [start, start + length), and at
// every wrap the first `crossfade` frames are blended from the copy after the loop into the
// loop's own head. A file without valid tags loops whole, without a crossfade.
struct LoopPoints {
    std::int64_t start { 0 };
    std::int64_t length { 0 };
    std::int64_t crossfade { 0 };
    bool fromTags { false };
};

// Streams one audio file as 48 kHz, 32-bit float, interleaved stereo, with its exact length:
// the encoder delay at the start is dropped (FFmpeg does it from the edit list or the codec's
// own header) and the padding at the end is cut where the stream's duration says the audio
// ends, using each decoded frame's timestamp. Mono is copied to both channels; other layouts
// are mixed down by FFmpeg; other sample rates are converted.
//
// Not thread-safe: one thread (the decode worker) reads it at a time.
class Decoder {
public:
    // Fails for a missing or unreadable file, a file with no audio stream or one that cannot be
    // decoded, and a file of zero length.
    static Result<std::unique_ptr<Decoder>> open(std::filesystem::path const& path);
    ~Decoder();
    Decoder(Decoder const&) = delete;
    Decoder& operator=(Decoder const&) = delete;

    // Whole decoded length in 48 kHz frames.
    std::int64_t length() const;
    LoopPoints const& loopPoints() const;
    int sourceSampleRate() const;
    // True when the recording has one channel (decoded to two equal ones).
    bool monoSource() const;
    // The linear gain a player applies on top of its volume, from the recording's gain tag
    // (recordingTags::gainDb, decibels, like a track gain): a recording stored with its natural
    // dynamics at a safe peak says how much louder it is meant to play. 1 without a valid tag.
    float playbackGain() const;

    // The frame the next read() starts at.
    std::int64_t position() const;
    // Reads up to `frames` frames into `interleaved`; fewer only at the end of the stream.
    std::size_t read(float* interleaved, std::size_t frames);
    // Moves to `frame` exactly, by decoding again from the start of the file and dropping what
    // precedes it: cheap for the loop start near the beginning, costly far into a long file. The
    // frames that follow equal those of a decoding from the start, bit for bit.
    // False when the file cannot be read any more.
    bool seek(std::int64_t frame);
    // Moves to `frame` cheaply, for a place where exactness does not matter (a texture's random
    // start): the packets before it are read but not decoded. The frames that follow start at
    // `frame` and sound the same, but are not bit for bit those of a decoding from the start (the
    // decoder's own state, such as AAC's noise filling, differs). Still the same on every run.
    bool seekNear(std::int64_t frame);

    // Undecodable packets skipped in the worst pass so far. Decoding goes on after each, and its
    // stretch of the stream is silent, so damage costs milliseconds rather than what follows.
    std::int64_t skippedPackets() const;

private:
    struct Impl;
    explicit Decoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}
