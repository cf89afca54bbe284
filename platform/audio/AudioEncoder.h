#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Result.h"
#include "platform/audio/FfmpegHandles.h"

struct AVAudioFifo;

namespace nimbrel::platform {

// What an encoder makes: the codec, the sample format it takes, the bit rate (0: the codec's
// own), codec options as "key=value:key=value", and whether the container wants the codec's
// header apart (global header) rather than in the packets.
struct EncoderSettings {
    AVCodecID codec { AV_CODEC_ID_NONE };
    AVSampleFormat sampleFormat { AV_SAMPLE_FMT_NONE };
    std::int64_t bitRate { 0 };
    std::string options;
    bool globalHeader { false };
};

// One FFmpeg encoder fed 48 kHz interleaved stereo float. It converts the samples to the codec's
// format, cuts them into the frames the codec takes and hands every packet the codec makes to a
// sink, with timestamps in 1/48000 s counted from the first frame fed (an AAC stream starts 1024
// frames before it: the codec's priming). The packets depend only on the frames fed, not on how
// the calls cut them. One thread at a time.
class AudioEncoder {
public:
    // May take the packet's contents (av_packet_move_ref).
    using PacketSink = std::function<Status(AVPacket& packet)>;

    // `target` names the file in error messages.
    static Result<std::unique_ptr<AudioEncoder>> open(EncoderSettings const& settings, std::string target);
    ~AudioEncoder();
    AudioEncoder(AudioEncoder const&) = delete;
    AudioEncoder& operator=(AudioEncoder const&) = delete;

    Status encode(float const* interleaved, std::size_t frames, PacketSink const& sink);
    // Encodes what is left and drains the codec. Nothing may be encoded after it.
    Status flush(PacketSink const& sink);

    // The opened codec, for the container's stream parameters.
    AVCodecContext const& context() const { return *m_codec; }

private:
    AudioEncoder() = default;
    Status failure(std::string const& what, int code = 0) const;
    Status drainPackets(PacketSink const& sink);
    Status encodeFromFifo(bool flush, PacketSink const& sink);

    std::string m_target;
    CodecContext m_codec;
    Resampler m_resampler;
    AudioFifo m_fifo;
    Frame m_frame { av_frame_alloc() };
    Packet m_packet { av_packet_alloc() };
    std::int64_t m_nextPts { 0 };
};

}
