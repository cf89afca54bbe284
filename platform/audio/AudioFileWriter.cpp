#include "platform/audio/AudioFileWriter.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/FfmpegHandles.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace nimbrel::platform {

namespace {

struct FileKind {
    char const* muxer;
    AVCodecID codec;
    AVSampleFormat sampleFormat;
    std::int64_t bitRate;
    // Encoder options. AAC: the "fast" quantiser search. It encodes rain about 1.6 times as fast
    // as the default two-loop search, at the same 192 kbit/s, with no more error against the
    // mix; noise substitution, temporal noise shaping and intensity stereo stay at the encoder's
    // defaults.
    char const* encoderOptions;
};

std::optional<FileKind> kindFor(std::filesystem::path const& path)
{
    std::string extension = path.extension().string();
    std::transform(
        extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".wav")
        return FileKind { "wav", AV_CODEC_ID_PCM_F32LE, AV_SAMPLE_FMT_FLT, 0, "" };
    if (extension == ".flac")
        return FileKind { "flac", AV_CODEC_ID_FLAC, AV_SAMPLE_FMT_S16, 0, "" };
    if (extension == ".m4a")
        return FileKind { "ipod", AV_CODEC_ID_AAC, AV_SAMPLE_FMT_FLTP, 192000, "aac_coder=fast" };
    return std::nullopt;
}

struct AudioFifoFreer {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

struct OutputContextFreer {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

}

struct AudioFileWriter::Impl {
    std::filesystem::path path;
    std::filesystem::path temporary;
    std::unique_ptr<AVFormatContext, OutputContextFreer> format;
    CodecContext codec;
    Resampler resampler;
    std::unique_ptr<AVAudioFifo, AudioFifoFreer> fifo;
    Frame frame { av_frame_alloc() };
    Packet packet { av_packet_alloc() };
    AVStream* stream { nullptr };
    std::int64_t nextPts { 0 };
    bool finished { false };
    std::string failure;

    AudioStatus fail(std::string message)
    {
        failure = message;
        return AudioStatus::failure(std::move(message));
    }

    AudioStatus open(FileKind const& kind)
    {
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, kind.muxer, nullptr) < 0 || !raw)
            return fail("cannot set up a " + std::string(kind.muxer) + " writer");
        format.reset(raw);
        AVCodec const* encoder = avcodec_find_encoder(kind.codec);
        if (!encoder)
            return fail("no encoder for " + path.string());
        stream = avformat_new_stream(format.get(), nullptr);
        codec.reset(avcodec_alloc_context3(encoder));
        if (!stream || !codec)
            return fail("cannot set up the encoder for " + path.string());
        codec->sample_rate = AudioSystem::sampleRate;
        codec->sample_fmt = kind.sampleFormat;
        codec->time_base = AVRational { 1, AudioSystem::sampleRate };
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&codec->ch_layout, &stereo);
        if (kind.bitRate)
            codec->bit_rate = kind.bitRate;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* encoderOptions = nullptr;
        av_dict_parse_string(&encoderOptions, kind.encoderOptions, "=", ":", 0);
        int result = avcodec_open2(codec.get(), encoder, &encoderOptions);
        // The encoder leaves behind the options it does not know.
        int const unknownOptions = av_dict_count(encoderOptions);
        av_dict_free(&encoderOptions);
        if (result < 0)
            return fail("cannot open the encoder for " + path.string() + ": " + ffmpegError(result));
        if (unknownOptions > 0)
            return fail("the encoder for " + path.string() + " does not take " + kind.encoderOptions);
        avcodec_parameters_from_context(stream->codecpar, codec.get());
        stream->time_base = codec->time_base;

        SwrContext* swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &codec->ch_layout, codec->sample_fmt, codec->sample_rate, &stereo,
                AV_SAMPLE_FMT_FLT, AudioSystem::sampleRate, 0, nullptr)
                < 0
            || swr_init(swr) < 0) {
            swr_free(&swr);
            return fail("cannot set up the sample conversion for " + path.string());
        }
        resampler.reset(swr);
        fifo.reset(av_audio_fifo_alloc(codec->sample_fmt, 2, 4096));

        result = avio_open(&format->pb, temporary.c_str(), AVIO_FLAG_WRITE);
        if (result < 0)
            return fail("cannot write " + path.string() + ": " + ffmpegError(result));
        AVDictionary* options = nullptr;
        if (kind.codec == AV_CODEC_ID_AAC)
            av_dict_set(&options, "movie_timescale", "48000", 0);
        result = avformat_write_header(format.get(), &options);
        av_dict_free(&options);
        if (result < 0)
            return fail("cannot write " + path.string() + ": " + ffmpegError(result));
        return AudioDone {};
    }

    AudioStatus drainPackets()
    {
        while (true) {
            int result = avcodec_receive_packet(codec.get(), packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return AudioDone {};
            if (result < 0)
                return fail("cannot encode " + path.string() + ": " + ffmpegError(result));
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(format.get(), packet.get());
            if (result < 0)
                return fail("cannot write " + path.string() + ": " + ffmpegError(result));
        }
    }

    AudioStatus encodeFromFifo(bool flush)
    {
        int const frameSize = codec->frame_size > 0 ? codec->frame_size : 4096;
        while (av_audio_fifo_size(fifo.get()) >= frameSize || (flush && av_audio_fifo_size(fifo.get()) > 0)) {
            int const count = std::min(frameSize, av_audio_fifo_size(fifo.get()));
            av_frame_unref(frame.get());
            frame->nb_samples = count;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return fail("out of memory writing " + path.string());
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), count);
            frame->pts = nextPts;
            nextPts += count;
            if (int result = avcodec_send_frame(codec.get(), frame.get()); result < 0)
                return fail("cannot encode " + path.string() + ": " + ffmpegError(result));
            if (auto status = drainPackets(); !status)
                return status;
        }
        return AudioDone {};
    }

    AudioStatus write(float const* samples, std::size_t frames)
    {
        if (!failure.empty())
            return AudioStatus::failure(failure);
        if (finished)
            return fail(path.string() + " is already finished");
        while (frames > 0) {
            int const chunk = static_cast<int>(std::min<std::size_t>(frames, 8192));
            uint8_t* planes[2] = {};
            if (av_samples_alloc(planes, nullptr, 2, chunk, codec->sample_fmt, 0) < 0)
                return fail("out of memory writing " + path.string());
            auto const* input = reinterpret_cast<uint8_t const*>(samples);
            int const got = swr_convert(resampler.get(), planes, chunk, &input, chunk);
            if (got > 0)
                av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes), got);
            av_freep(&planes[0]);
            samples += static_cast<std::size_t>(chunk) * 2;
            frames -= static_cast<std::size_t>(chunk);
            if (auto status = encodeFromFifo(false); !status)
                return status;
        }
        return AudioDone {};
    }

    AudioStatus finish()
    {
        if (!failure.empty())
            return AudioStatus::failure(failure);
        if (finished)
            return AudioDone {};
        finished = true;
        if (auto status = encodeFromFifo(true); !status)
            return status;
        avcodec_send_frame(codec.get(), nullptr);
        if (auto status = drainPackets(); !status)
            return status;
        if (int result = av_write_trailer(format.get()); result < 0)
            return fail("cannot write " + path.string() + ": " + ffmpegError(result));
        if (int result = avio_closep(&format->pb); result < 0)
            return fail("cannot write " + path.string() + ": " + ffmpegError(result));
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error)
            return fail("cannot move the finished file to " + path.string() + ": " + error.message());
        return AudioDone {};
    }

    ~Impl()
    {
        if (format && format->pb)
            avio_closep(&format->pb);
        std::error_code ignored;
        if (!finished || !failure.empty())
            std::filesystem::remove(temporary, ignored);
    }
};

AudioFileWriter::AudioFileWriter(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
AudioFileWriter::~AudioFileWriter() = default;

bool AudioFileWriter::supports(std::filesystem::path const& path)
{
    return kindFor(path).has_value();
}

AudioResult<std::unique_ptr<AudioFileWriter>> AudioFileWriter::create(std::filesystem::path const& path)
{
    using Result = AudioResult<std::unique_ptr<AudioFileWriter>>;
    auto kind = kindFor(path);
    if (!kind)
        return Result::failure(path.string() + ": unknown file type (use .wav, .flac or .m4a)");
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return Result::failure(path.string() + " is a directory");
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->temporary = path;
    impl->temporary += ".partial";
    if (auto status = impl->open(*kind); !status)
        return Result::failure(status.error());
    return std::unique_ptr<AudioFileWriter>(new AudioFileWriter(std::move(impl)));
}

AudioStatus AudioFileWriter::write(float const* interleaved, std::size_t frames)
{
    return m_impl->write(interleaved, frames);
}
AudioStatus AudioFileWriter::finish()
{
    return m_impl->finish();
}
std::filesystem::path const& AudioFileWriter::path() const
{
    return m_impl->path;
}

}
