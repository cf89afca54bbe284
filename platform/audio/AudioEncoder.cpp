/*
 * Turns interleaved stereo floats into codec packets through a sample converter, a FIFO and an
 * FFmpeg encoder, which open() sets up before it hands out the object. encode() converts its input
 * piece by piece into the FIFO, encodeFromFifo() cuts codec-sized frames from it, and
 * drainPackets() passes the finished packets to the caller's sink. The FIFO and the running
 * timestamp carry over between calls, so a stream needs its encode() calls in order and then one
 * flush().
 */
#include "platform/audio/AudioEncoder.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace nimbrel::platform {

AudioEncoder::~AudioEncoder() = default;

Result<std::unique_ptr<AudioEncoder>> AudioEncoder::open(EncoderSettings const& settings, std::string target)
{
    using Result = Result<std::unique_ptr<AudioEncoder>>;
    std::unique_ptr<AudioEncoder> self(new AudioEncoder);
    // Set before the first check, because failure() puts the target into its messages.
    self->m_target = std::move(target);
    AVCodec const* codec = avcodec_find_encoder(settings.codec);
    if (!codec)
        return Result::failure(self->failure("no encoder for ").error());
    self->m_codec.reset(avcodec_alloc_context3(codec));
    // The frame and packet were allocated by their member initialisers, which cannot report a
    // failure themselves.
    if (!self->m_codec || !self->m_frame || !self->m_packet)
        return Result::failure(self->failure("cannot set up the encoder for ").error());
    AVCodecContext& context = *self->m_codec;
    context.sample_rate = AudioSystem::sampleRate;
    context.sample_fmt = settings.sampleFormat;
    context.time_base = AVRational { 1, AudioSystem::sampleRate };
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&context.ch_layout, &stereo);
    if (settings.bitRate)
        context.bit_rate = settings.bitRate;
    if (settings.globalHeader)
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_parse_string(&options, settings.options.c_str(), "=", ":", 0);
    int const result = avcodec_open2(&context, codec, &options);
    // The codec leaves behind the options it does not know.
    int const unknownOptions = av_dict_count(options);
    av_dict_free(&options);
    if (result < 0)
        return Result::failure(self->failure("cannot open the encoder for ", result).error());
    // avcodec_open2 succeeds even with a misspelt option, so leftovers are turned into an error
    // here.
    if (unknownOptions > 0)
        return Result::failure("the encoder for " + self->m_target + " does not take " + settings.options);

    SwrContext* swr = nullptr;
    // Both sides run at the same rate, so only the sample format changes and no samples wait in
    // the converter for flush() to fetch.
    if (swr_alloc_set_opts2(&swr, &context.ch_layout, context.sample_fmt, context.sample_rate, &stereo,
            AV_SAMPLE_FMT_FLT, AudioSystem::sampleRate, 0, nullptr)
            < 0
        || swr_init(swr) < 0) {
        swr_free(&swr);
        return Result::failure(self->failure("cannot set up the sample conversion for ").error());
    }
    self->m_resampler.reset(swr);
    // 4096 is only the starting capacity; av_audio_fifo_write grows the FIFO when needed.
    self->m_fifo.reset(av_audio_fifo_alloc(context.sample_fmt, 2, 4096));
    if (!self->m_fifo)
        return Result::failure(self->failure("out of memory writing ").error());
    return self;
}

Status AudioEncoder::failure(std::string const& what, int code) const
{
    return Status::failure(what + m_target + (code ? ": " + ffmpegError(code) : std::string()));
}

Status AudioEncoder::encode(float const* samples, std::size_t frames, PacketSink const& sink)
{
    while (frames > 0) {
        // 20000 frames go through as 8192, 8192 and 3616.
        int const chunk = static_cast<int>(std::min<std::size_t>(frames, 8192));
        uint8_t* planes[2] = {};
        if (av_samples_alloc(planes, nullptr, 2, chunk, m_codec->sample_fmt, 0) < 0)
            return failure("out of memory writing ");
        auto const* input = reinterpret_cast<uint8_t const*>(samples);
        int const got = swr_convert(m_resampler.get(), planes, chunk, &input, chunk);
        int const written = got > 0 ? av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(planes), got) : got;
        // Planar formats use both pointers, but av_samples_alloc makes one buffer, so freeing the
        // first frees both.
        av_freep(&planes[0]);
        if (written < got)
            return failure("out of memory writing ");
        samples += static_cast<std::size_t>(chunk) * 2;
        frames -= static_cast<std::size_t>(chunk);
        // Without flushing, a partial frame stays queued: at a frame size of 1024, 1500 frames
        // send one and leave 476.
        if (auto status = encodeFromFifo(false, sink); !status)
            return status;
    }
    return Done {};
}

Status AudioEncoder::flush(PacketSink const& sink)
{
    // The remainder must go in before the null frame below, which starts draining; the codec takes
    // no more input after that.
    if (auto status = encodeFromFifo(true, sink); !status)
        return status;
    avcodec_send_frame(m_codec.get(), nullptr);
    return drainPackets(sink);
}

Status AudioEncoder::drainPackets(PacketSink const& sink)
{
    while (true) {
        int const result = avcodec_receive_packet(m_codec.get(), m_packet.get());
        // EAGAIN means the codec wants more input, EOF that it is fully drained; both end the loop
        // normally.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return Done {};
        if (result < 0)
            return failure("cannot encode ", result);
        auto status = sink(*m_packet);
        // Released before the status check, so the reused packet is empty even when the sink
        // fails.
        av_packet_unref(m_packet.get());
        if (!status)
            return status;
    }
}

Status AudioEncoder::encodeFromFifo(bool flush, PacketSink const& sink)
{
    // Codecs that accept any frame length, such as PCM, report 0 here.
    int const frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 4096;
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize || (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
        int const count = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
        // The codec may still hold the previous buffer, so each round drops its reference and
        // allocates anew.
        av_frame_unref(m_frame.get());
        m_frame->nb_samples = count;
        m_frame->format = m_codec->sample_fmt;
        m_frame->sample_rate = m_codec->sample_rate;
        av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
        if (av_frame_get_buffer(m_frame.get(), 0) < 0)
            return failure("out of memory writing ");
        av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_frame->data), count);
        // Counts samples per channel: full frames of 1024 get 0, 1024, 2048.
        m_frame->pts = m_nextPts;
        m_nextPts += count;
        if (int result = avcodec_send_frame(m_codec.get(), m_frame.get()); result < 0)
            return failure("cannot encode ", result);
        // Emptying the codec after each frame makes room for the next avcodec_send_frame.
        if (auto status = drainPackets(sink); !status)
            return status;
    }
    return Done {};
}

}
