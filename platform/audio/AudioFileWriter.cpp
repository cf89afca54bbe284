#include "platform/audio/AudioFileWriter.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/BlockPipeline.h"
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

// The encoder and the muxer: FFmpeg's side of the writer. Opened on the creating thread, then fed
// by the pipeline's worker, then finished on the creating thread once the worker is done.
class Encoding {
public:
    AudioStatus open(FileKind const& kind, std::filesystem::path const& path, std::filesystem::path const& temporary)
    {
        m_path = path;
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, kind.muxer, nullptr) < 0 || !raw)
            return AudioStatus::failure("cannot set up a " + std::string(kind.muxer) + " writer");
        m_format.reset(raw);
        AVCodec const* encoder = avcodec_find_encoder(kind.codec);
        if (!encoder)
            return failure("no encoder for ");
        m_stream = avformat_new_stream(m_format.get(), nullptr);
        m_codec.reset(avcodec_alloc_context3(encoder));
        if (!m_stream || !m_codec)
            return failure("cannot set up the encoder for ");
        m_codec->sample_rate = AudioSystem::sampleRate;
        m_codec->sample_fmt = kind.sampleFormat;
        m_codec->time_base = AVRational { 1, AudioSystem::sampleRate };
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&m_codec->ch_layout, &stereo);
        if (kind.bitRate)
            m_codec->bit_rate = kind.bitRate;
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* encoderOptions = nullptr;
        av_dict_parse_string(&encoderOptions, kind.encoderOptions, "=", ":", 0);
        int result = avcodec_open2(m_codec.get(), encoder, &encoderOptions);
        // The encoder leaves behind the options it does not know.
        int const unknownOptions = av_dict_count(encoderOptions);
        av_dict_free(&encoderOptions);
        if (result < 0)
            return failure("cannot open the encoder for ", result);
        if (unknownOptions > 0)
            return AudioStatus::failure("the encoder for " + m_path.string() + " does not take " + kind.encoderOptions);
        avcodec_parameters_from_context(m_stream->codecpar, m_codec.get());
        m_stream->time_base = m_codec->time_base;

        SwrContext* swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &m_codec->ch_layout, m_codec->sample_fmt, m_codec->sample_rate, &stereo,
                AV_SAMPLE_FMT_FLT, AudioSystem::sampleRate, 0, nullptr)
                < 0
            || swr_init(swr) < 0) {
            swr_free(&swr);
            return failure("cannot set up the sample conversion for ");
        }
        m_resampler.reset(swr);
        m_fifo.reset(av_audio_fifo_alloc(m_codec->sample_fmt, 2, 4096));

        result = avio_open(&m_format->pb, temporary.c_str(), AVIO_FLAG_WRITE);
        if (result < 0)
            return failure("cannot write ", result);
        AVDictionary* options = nullptr;
        if (kind.codec == AV_CODEC_ID_AAC)
            av_dict_set(&options, "movie_timescale", "48000", 0);
        result = avformat_write_header(m_format.get(), &options);
        av_dict_free(&options);
        if (result < 0)
            return failure("cannot write ", result);
        return AudioDone {};
    }

    AudioStatus encode(float const* samples, std::size_t frames)
    {
        while (frames > 0) {
            int const chunk = static_cast<int>(std::min<std::size_t>(frames, 8192));
            uint8_t* planes[2] = {};
            if (av_samples_alloc(planes, nullptr, 2, chunk, m_codec->sample_fmt, 0) < 0)
                return failure("out of memory writing ");
            auto const* input = reinterpret_cast<uint8_t const*>(samples);
            int const got = swr_convert(m_resampler.get(), planes, chunk, &input, chunk);
            if (got > 0)
                av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(planes), got);
            av_freep(&planes[0]);
            samples += static_cast<std::size_t>(chunk) * 2;
            frames -= static_cast<std::size_t>(chunk);
            if (auto status = encodeFromFifo(false); !status)
                return status;
        }
        return AudioDone {};
    }

    // Encodes what is left, flushes the encoder and closes the file.
    AudioStatus finish()
    {
        if (auto status = encodeFromFifo(true); !status)
            return status;
        avcodec_send_frame(m_codec.get(), nullptr);
        if (auto status = drainPackets(); !status)
            return status;
        if (int result = av_write_trailer(m_format.get()); result < 0)
            return failure("cannot write ", result);
        if (int result = avio_closep(&m_format->pb); result < 0)
            return failure("cannot write ", result);
        return AudioDone {};
    }

    // Closes the file unfinished (it is about to be removed).
    void abandon() { m_format.reset(); }

private:
    AudioStatus failure(std::string const& what, int code = 0) const
    {
        return AudioStatus::failure(what + m_path.string() + (code ? ": " + ffmpegError(code) : std::string()));
    }

    AudioStatus drainPackets()
    {
        while (true) {
            int result = avcodec_receive_packet(m_codec.get(), m_packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return AudioDone {};
            if (result < 0)
                return failure("cannot encode ", result);
            av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            result = av_interleaved_write_frame(m_format.get(), m_packet.get());
            if (result < 0)
                return failure("cannot write ", result);
        }
    }

    AudioStatus encodeFromFifo(bool flush)
    {
        int const frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 4096;
        while (av_audio_fifo_size(m_fifo.get()) >= frameSize || (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
            int const count = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
            av_frame_unref(m_frame.get());
            m_frame->nb_samples = count;
            m_frame->format = m_codec->sample_fmt;
            m_frame->sample_rate = m_codec->sample_rate;
            av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
            if (av_frame_get_buffer(m_frame.get(), 0) < 0)
                return failure("out of memory writing ");
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_frame->data), count);
            m_frame->pts = m_nextPts;
            m_nextPts += count;
            if (int result = avcodec_send_frame(m_codec.get(), m_frame.get()); result < 0)
                return failure("cannot encode ", result);
            if (auto status = drainPackets(); !status)
                return status;
        }
        return AudioDone {};
    }

    std::filesystem::path m_path;
    std::unique_ptr<AVFormatContext, OutputContextFreer> m_format;
    CodecContext m_codec;
    Resampler m_resampler;
    std::unique_ptr<AVAudioFifo, AudioFifoFreer> m_fifo;
    Frame m_frame { av_frame_alloc() };
    Packet m_packet { av_packet_alloc() };
    AVStream* m_stream { nullptr };
    std::int64_t m_nextPts { 0 };
};

}

// The caller's thread renders while the pipeline's worker encodes: with AAC the encoder costs
// several times what the mixing does, so it must not wait for it. A second of audio per block,
// four blocks queued: about 1.5 MB whatever the length.
struct AudioFileWriter::Impl {
    static constexpr std::size_t blockFrames = AudioSystem::sampleRate;
    static constexpr std::size_t queuedBlocks = 4;

    std::filesystem::path path;
    std::filesystem::path temporary;
    Encoding encoding;
    std::unique_ptr<BlockPipeline> pipeline; // destroyed first: its worker uses `encoding`
    bool finished { false };
    std::string failure;

    AudioStatus fail(std::string message)
    {
        failure = message;
        return AudioStatus::failure(std::move(message));
    }

    AudioStatus open(FileKind const& kind)
    {
        if (auto status = encoding.open(kind, path, temporary); !status)
            return fail(status.error());
        pipeline = std::make_unique<BlockPipeline>(
            [this](float const* samples, std::size_t frames) { return encoding.encode(samples, frames); }, blockFrames,
            queuedBlocks);
        return AudioDone {};
    }

    AudioStatus write(float const* samples, std::size_t frames)
    {
        if (!failure.empty())
            return AudioStatus::failure(failure);
        if (finished)
            return fail(path.string() + " is already finished");
        if (auto status = pipeline->push(samples, frames); !status)
            return fail(status.error());
        return AudioDone {};
    }

    AudioStatus finish()
    {
        if (!failure.empty())
            return AudioStatus::failure(failure);
        if (finished)
            return AudioDone {};
        finished = true;
        if (auto status = pipeline->close(); !status)
            return fail(status.error());
        if (auto status = encoding.finish(); !status)
            return fail(status.error());
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error)
            return fail("cannot move the finished file to " + path.string() + ": " + error.message());
        return AudioDone {};
    }

    ~Impl()
    {
        pipeline.reset();
        std::error_code ignored;
        if (!finished || !failure.empty()) {
            encoding.abandon();
            std::filesystem::remove(temporary, ignored);
        }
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
