/*
 * Opens a recording and decodes at most its first 4096 frames, returning the first check that
 * fails as a problem; it reports nothing itself.
 */
#include "platform/audio/RecordingProbe.h"

#include <array>

#include "platform/audio/Decoder.h"

namespace nimbrel::platform {

namespace {
// Enough frames for the first few packets of any codec we meet (AAC: 1024 per packet).
constexpr std::size_t probeFrames = 4096;
}

std::optional<RecordingProblems::Problem> probeRecording(std::filesystem::path const& path)
{
    using Kind = RecordingProblems::Kind;
    std::error_code error;
    // With the error code, a path that cannot be queried does not throw: it counts as missing, and
    // so does a directory.
    if (!std::filesystem::is_regular_file(path, error))
        return RecordingProblems::Problem { path, Kind::Missing, "there is no such file" };
    auto decoder = Decoder::open(path);
    if (!decoder)
        return RecordingProblems::Problem { path, Kind::Unplayable, decoder.error() };
    std::array<float, probeFrames * 2> frames {};
    std::size_t const wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(probeFrames), decoder.value()->length()));
    std::size_t const read = decoder.value()->read(frames.data(), wanted);
    if (read == 0)
        return RecordingProblems::Problem { path, Kind::Unplayable, "its first packet does not decode" };
    // Asked after the read, because packets are skipped while decoding; some frames did come out,
    // so this is damage, not an unplayable file.
    if (decoder.value()->skippedPackets() > 0)
        return RecordingProblems::Problem { path, Kind::Damaged, "packets at its start do not decode" };
    return std::nullopt;
}

}
