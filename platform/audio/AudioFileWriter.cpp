#include "platform/audio/AudioFileWriter.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioEncoder.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/BlockPipeline.h"
#include "platform/audio/FfmpegHandles.h"
#include "platform/audio/SplicedEncoder.h"

extern "C" {
#include <libavutil/dict.h>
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
    // Encoded by two encoders taking turns at chunks (SplicedEncoder): AAC's packets decode on
    // their own. A FLAC stream's header sums up the whole stream, so it has one encoder.
    bool spliced;
};

std::optional<FileKind> kindFor(std::filesystem::path const& path)
{
    std::string extension = path.extension().string();
    std::transform(
        extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".wav")
        return FileKind { "wav", AV_CODEC_ID_PCM_F32LE, AV_SAMPLE_FMT_FLT, 0, "", false };
    if (extension == ".flac")
        return FileKind { "flac", AV_CODEC_ID_FLAC, AV_SAMPLE_FMT_S16, 0, "", false };
    if (extension == ".m4a")
        return FileKind { "ipod", AV_CODEC_ID_AAC, AV_SAMPLE_FMT_FLTP, 192000, "aac_coder=fast", true };
    return std::nullopt;
}

// The container: one audio stream written to the temporary file. Packets come with timestamps in
// 1/48000 s, in stream order, from one thread at a time.
class Muxer {
public:
    Status open(FileKind const& kind, AVCodecContext const& codec, std::filesystem::path const& path,
        std::filesystem::path const& temporary)
    {
        m_path = path;
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, kind.muxer, nullptr) < 0 || !raw)
            return Status::failure("cannot set up a " + std::string(kind.muxer) + " writer");
        m_format.reset(raw);
        m_stream = avformat_new_stream(m_format.get(), nullptr);
        if (!m_stream)
            return failure("cannot set up the stream of ");
        avcodec_parameters_from_context(m_stream->codecpar, &codec);
        m_stream->time_base = codec.time_base;
        if (int result = avio_open(&m_format->pb, temporary.c_str(), AVIO_FLAG_WRITE); result < 0)
            return failure("cannot write ", result);
        AVDictionary* options = nullptr;
        if (kind.codec == AV_CODEC_ID_AAC)
            av_dict_set(&options, "movie_timescale", "48000", 0);
        int const result = avformat_write_header(m_format.get(), &options);
        av_dict_free(&options);
        if (result < 0)
            return failure("cannot write ", result);
        return Done {};
    }

    bool wantsGlobalHeader(char const* muxer) const
    {
        AVOutputFormat const* format = av_guess_format(muxer, nullptr, nullptr);
        return format && (format->flags & AVFMT_GLOBALHEADER);
    }

    Status write(AVPacket& packet)
    {
        av_packet_rescale_ts(&packet, AVRational { 1, AudioSystem::sampleRate }, m_stream->time_base);
        packet.stream_index = m_stream->index;
        if (int result = av_interleaved_write_frame(m_format.get(), &packet); result < 0)
            return failure("cannot write ", result);
        return Done {};
    }

    Status finish()
    {
        if (int result = av_write_trailer(m_format.get()); result < 0)
            return failure("cannot write ", result);
        if (int result = avio_closep(&m_format->pb); result < 0)
            return failure("cannot write ", result);
        return Done {};
    }

    // Closes the file unfinished (it is about to be removed).
    void abandon() { m_format.reset(); }

private:
    Status failure(std::string const& what, int code = 0) const
    {
        return Status::failure(what + m_path.string() + (code ? ": " + ffmpegError(code) : std::string()));
    }

    std::filesystem::path m_path;
    FormatOutput m_format;
    AVStream* m_stream { nullptr };
};

}

// The caller's thread renders while encoders run on worker threads: with AAC the encoder costs
// several times what the mixing does, so the render must not wait for it. WAV and FLAC: one
// encoder behind a pipeline of one-second blocks, four queued (about 1.5 MB whatever the
// length), writing its packets from its worker. AAC: two encoders taking turns at chunks
// (SplicedEncoder); the packets are written from the caller's thread.
struct AudioFileWriter::Impl {
    static constexpr std::size_t blockFrames = AudioSystem::sampleRate;
    static constexpr std::size_t queuedBlocks = 4;

    std::filesystem::path path;
    std::filesystem::path temporary;
    Muxer muxer;
    std::unique_ptr<AudioEncoder> encoder; // the single encoder (WAV, FLAC)
    // Destroyed before the above: their workers use them.
    std::unique_ptr<BlockPipeline> pipeline;
    std::unique_ptr<SplicedEncoder> spliced;
    bool finished { false };
    std::string failure;

    Status fail(std::string message)
    {
        failure = message;
        return Status::failure(std::move(message));
    }

    Status open(FileKind const& kind, SplicedEncoder::Layout layout)
    {
        EncoderSettings settings { kind.codec, kind.sampleFormat, kind.bitRate, kind.encoderOptions,
            muxer.wantsGlobalHeader(kind.muxer) };
        auto made = AudioEncoder::open(settings, path.string());
        if (!made)
            return fail(made.error());
        encoder = std::move(made.value());
        if (auto status = muxer.open(kind, encoder->context(), path, temporary); !status)
            return fail(status.error());
        auto const toMuxer = [this](AVPacket& packet) { return muxer.write(packet); };
        if (kind.spliced) {
            // The first encoder only gave the stream its parameters; each chunk makes its own.
            encoder.reset();
            spliced = std::make_unique<SplicedEncoder>(
                [settings, target = path.string()] { return AudioEncoder::open(settings, target); }, layout, toMuxer);
        } else {
            pipeline = std::make_unique<BlockPipeline>(
                [this, toMuxer](
                    float const* samples, std::size_t frames) { return encoder->encode(samples, frames, toMuxer); },
                blockFrames, queuedBlocks);
        }
        return Done {};
    }

    Status write(float const* samples, std::size_t frames)
    {
        if (!failure.empty())
            return Status::failure(failure);
        if (finished)
            return fail(path.string() + " is already finished");
        auto status = spliced ? spliced->push(samples, frames) : pipeline->push(samples, frames);
        if (!status)
            return fail(status.error());
        return Done {};
    }

    Status finish()
    {
        if (!failure.empty())
            return Status::failure(failure);
        if (finished)
            return Done {};
        finished = true;
        if (spliced) {
            if (auto status = spliced->finish(); !status)
                return fail(status.error());
        } else {
            if (auto status = pipeline->close(); !status)
                return fail(status.error());
            if (auto status = encoder->flush([this](AVPacket& packet) { return muxer.write(packet); }); !status)
                return fail(status.error());
        }
        if (auto status = muxer.finish(); !status)
            return fail(status.error());
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error)
            return fail("cannot move the finished file to " + path.string() + ": " + error.message());
        return Done {};
    }

    ~Impl()
    {
        pipeline.reset();
        spliced.reset();
        std::error_code ignored;
        if (!finished || !failure.empty()) {
            muxer.abandon();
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

Result<std::unique_ptr<AudioFileWriter>> AudioFileWriter::create(std::filesystem::path const& path)
{
    return create(path, SplicedEncoder::Layout {});
}

Result<std::unique_ptr<AudioFileWriter>> AudioFileWriter::create(
    std::filesystem::path const& path, SplicedEncoder::Layout aacLayout)
{
    using Result = Result<std::unique_ptr<AudioFileWriter>>;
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
    if (auto status = impl->open(*kind, aacLayout); !status)
        return Result::failure(status.error());
    return std::unique_ptr<AudioFileWriter>(new AudioFileWriter(std::move(impl)));
}

Status AudioFileWriter::write(float const* interleaved, std::size_t frames)
{
    return m_impl->write(interleaved, frames);
}
Status AudioFileWriter::finish()
{
    return m_impl->finish();
}
std::filesystem::path const& AudioFileWriter::path() const
{
    return m_impl->path;
}

}
