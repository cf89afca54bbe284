#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "platform/Result.h"
#include "platform/audio/SplicedEncoder.h"

namespace nimbrel::platform {

// Writes 48 kHz interleaved stereo float frames to a file through FFmpeg, the format chosen by the
// extension: .wav (32-bit float PCM, exact), .flac (16-bit) or .m4a (AAC, 192 kbit/s, with a 48 kHz
// movie time scale so the file states its exact length). The file is written under a temporary
// name beside the target and renamed into place by finish(), so a failed or interrupted render
// never leaves a truncated file in place of an existing one. Encoding runs on worker threads
// (two for AAC, see SplicedEncoder) while the caller goes on; the same frames give the same
// bytes. An encoding error comes back from a later write() or from finish(). Not thread-safe:
// one thread writes and finishes.
class AudioFileWriter {
public:
    static Result<std::unique_ptr<AudioFileWriter>> create(std::filesystem::path const& path);
    // With the AAC chunks laid out otherwise (tests use short ones to see many joins).
    static Result<std::unique_ptr<AudioFileWriter>> create(
        std::filesystem::path const& path, SplicedEncoder::Layout aacLayout);
    // True for the extensions create() accepts.
    static bool supports(std::filesystem::path const& path);
    ~AudioFileWriter(); // without finish(), the temporary file is removed
    AudioFileWriter(AudioFileWriter const&) = delete;
    AudioFileWriter& operator=(AudioFileWriter const&) = delete;

    Status write(float const* interleaved, std::size_t frames);
    Status finish();

    std::filesystem::path const& path() const;

private:
    struct Impl;
    explicit AudioFileWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}
