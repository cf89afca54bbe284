#include "platform/audio/Decoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/FfmpegHandles.h"
#include "platform/audio/RecordingTags.h"
#include "platform/log/Log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

namespace nimbrel::platform {

namespace {

constexpr int outputRate = AudioSystem::sampleRate;
// Consecutive undecodable packets after which a file counts as ended.
constexpr int maximumBadPackets = 64;
// The longest hole in the timestamps filled with silence (a skipped packet is ~21 ms); a jump
// beyond it is taken as the stream's own discontinuity and closed up instead.
constexpr std::int64_t longestFilledGapSeconds = 10;

std::optional<std::int64_t> integerTag(AVDictionary* metadata, char const* key)
{
    AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (!entry || !entry->value)
        return std::nullopt;
    std::string_view text(entry->value);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The text of a tag, from the file's metadata or else the stream's; null when absent.
char const* tagText(AVFormatContext* format, AVStream* stream, char const* key)
{
    AVDictionaryEntry* entry = av_dict_get(format->metadata, key, nullptr, 0);
    if (!entry)
        entry = av_dict_get(stream->metadata, key, nullptr, 0);
    return entry ? entry->value : nullptr;
}

// A gain tag in dB; refused outside a range no recording needs (a typo must not blast).
std::optional<double> parseGainDb(std::string_view text)
{
    constexpr double lowestDb = -40.0;
    constexpr double highestDb = 24.0;
    double value = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= lowestDb && value <= highestDb))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> loopTag(AVFormatContext* format, AVStream* stream, char const* key)
{
    if (auto value = integerTag(format->metadata, key))
        return value;
    return integerTag(stream->metadata, key);
}

}

struct Decoder::Impl {
    std::filesystem::path path;
    FormatInput format;
    CodecContext codec;
    Resampler resampler;
    Frame frame { av_frame_alloc() };
    Packet packet { av_packet_alloc() };
    AVCodec const* codecType { nullptr };
    int streamIndex { -1 };
    AVRational timeBase { 1, 1 };
    std::int64_t streamStart { 0 };
    int sourceRate { 0 };
    std::int64_t sourceLength { 0 };
    std::int64_t length { 0 };
    LoopPoints loop;
    bool mono { false };
    float gain { 1.0f };

    // Where decoding stands.
    std::int64_t position { 0 }; // output frame the next read() returns
    std::int64_t sourceTarget { 0 }; // first source sample to keep (after a seek)
    std::int64_t undecodedBefore { 0 }; // packets ending before this source sample are not decoded
    std::int64_t nextSourceSample { 0 }; // for frames without a timestamp
    bool demuxEnded { false };
    bool sourceEnded { false };
    bool failed { false };
    std::int64_t skippedPackets { 0 }; // in this pass; kept across restarts as the most seen
    std::int64_t skippedThisPass { 0 };
    struct {
        int channels { 0 };
        int format { -1 };
        int rate { 0 };
    } resamplerInput; // the frame shape the resampler was made for
    bool sawFrame { false };
    std::vector<float> pending; // converted frames not yet read
    std::size_t pendingOffset { 0 };

    bool resampling() const { return sourceRate != outputRate; }

    Status openInput()
    {
        AVFormatContext* raw = nullptr;
        int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
        if (result < 0)
            return Status::failure("cannot open " + path.string() + ": " + ffmpegError(result));
        format.reset(raw);
        result = avformat_find_stream_info(format.get(), nullptr);
        if (result < 0)
            return Status::failure("cannot read " + path.string() + ": " + ffmpegError(result));
        AVCodec const* decoderCodec = nullptr;
        streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoderCodec, 0);
        if (streamIndex < 0 || !decoderCodec)
            return Status::failure(path.string() + " holds no audio that can be decoded");
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        AVStream* stream = format->streams[streamIndex];
        codecType = decoderCodec;
        if (auto status = openCodec(); !status)
            return status;
        timeBase = stream->time_base;
        streamStart = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        return Done {};
    }

    Status openCodec()
    {
        AVStream* stream = format->streams[streamIndex];
        codec.reset(avcodec_alloc_context3(codecType));
        if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
            return Status::failure("cannot set up the decoder for " + path.string());
        codec->thread_count = 1;
        // With the packets' time base the codec can trim a partly skipped first packet (an
        // encoder delay that is not a whole packet) and move its timestamp to match.
        codec->pkt_timebase = stream->time_base;
        int const result = avcodec_open2(codec.get(), codecType, nullptr);
        if (result < 0)
            return Status::failure("cannot decode " + path.string() + ": " + ffmpegError(result));
        return Done {};
    }

    // After a packet the codec refused: its state may be what the damage made of it (a stray
    // AAC program-config element reconfigures the channels, and every later packet then fails
    // or decodes to silence), so decoding goes on with a fresh codec from the file's own setup.
    bool skipDamagedPacket()
    {
        ++skippedThisPass;
        skippedPackets = std::max(skippedPackets, skippedThisPass);
        if (!openCodec()) {
            failed = true;
            return false;
        }
        return true;
    }

    Status open()
    {
        if (auto status = openInput(); !status)
            return status;
        AVStream* stream = format->streams[streamIndex];
        sourceRate = codec->sample_rate;
        if (sourceRate <= 0 || codec->ch_layout.nb_channels <= 0)
            return Status::failure(path.string() + " has no valid sample rate or channels");
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            sourceLength = av_rescale_q(stream->duration, timeBase, AVRational { 1, sourceRate });
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            sourceLength = av_rescale(format->duration, sourceRate, AV_TIME_BASE);
        else
            sourceLength = countSourceSamples();
        if (failed)
            return Status::failure("cannot decode " + path.string());
        length = resampling() ? av_rescale_rnd(sourceLength, outputRate, sourceRate, AV_ROUND_NEAR_INF) : sourceLength;
        if (length <= 0)
            return Status::failure(path.string() + " holds no audio (zero length)");
        // Something must decode: a file whose packets all fail is not audio we can play.
        if (!fillPending() || pending.empty())
            return Status::failure("cannot decode " + path.string());
        readLoopPoints(stream);
        readPlaybackGain(stream);
        mono = codec->ch_layout.nb_channels == 1;
        return Done {};
    }

    // For files that do not state their duration: decode once, keeping nothing, and start over.
    std::int64_t countSourceSamples()
    {
        sourceLength = INT64_MAX;
        std::int64_t end = 0;
        while (decodeFrame()) {
            std::int64_t start = frameStart();
            end = std::max(end, start + frame->nb_samples);
        }
        if (!restart())
            failed = true;
        return end;
    }

    void readLoopPoints(AVStream* stream)
    {
        loop = LoopPoints { 0, length, 0, false };
        auto start = loopTag(format.get(), stream, recordingTags::loopStart);
        auto loopLength = loopTag(format.get(), stream, recordingTags::loopLength);
        auto crossfade = loopTag(format.get(), stream, recordingTags::loopCrossfade);
        if (!start && !loopLength)
            return;
        std::int64_t const fade = crossfade.value_or(0);
        if (!start || !loopLength || *start < 0 || *loopLength <= 0 || fade < 0 || fade > *loopLength
            || *start + *loopLength + fade > length) {
            logf("%s: ignoring invalid loop tags; the recording loops whole", path.c_str());
            return;
        }
        loop = LoopPoints { *start, *loopLength, fade, true };
    }

    void readPlaybackGain(AVStream* stream)
    {
        char const* text = tagText(format.get(), stream, recordingTags::gainDb);
        if (!text)
            return;
        if (auto decibels = parseGainDb(text))
            gain = static_cast<float>(std::pow(10.0, *decibels / 20.0));
        else
            logf("%s: ignoring an invalid gain tag; the recording plays at its own level", path.c_str());
    }

    std::int64_t frameStart() const
    {
        std::int64_t stamp = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            return nextSourceSample;
        return av_rescale_q(stamp - streamStart, timeBase, AVRational { 1, sourceRate });
    }

    // Decodes the next frame of the stream into `frame`; false at its end.
    bool decodeFrame()
    {
        int badPackets = 0;
        while (true) {
            int result = avcodec_receive_frame(codec.get(), frame.get());
            if (result == 0)
                return true;
            if (result == AVERROR_EOF)
                return false;
            if (result != AVERROR(EAGAIN)) {
                if (++badPackets > maximumBadPackets || !skipDamagedPacket())
                    return false;
                continue;
            }
            if (demuxEnded)
                return false;
            result = av_read_frame(format.get(), packet.get());
            if (result < 0) {
                demuxEnded = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index != streamIndex) {
                av_packet_unref(packet.get());
                continue;
            }
            if (undecodedBefore > 0 && packet->pts != AV_NOPTS_VALUE) {
                std::int64_t const end = av_rescale_q(
                    packet->pts + packet->duration - streamStart, timeBase, AVRational { 1, sourceRate });
                if (end < undecodedBefore) {
                    av_packet_unref(packet.get());
                    continue;
                }
                undecodedBefore = 0;
            }
            result = avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
            // A packet the codec refuses is skipped: decoding goes on with the next one, and the
            // hole it leaves in the timestamps becomes silence (fillPending).
            if (result < 0 && result != AVERROR(EAGAIN)) {
                if (++badPackets > maximumBadPackets || !skipDamagedPacket())
                    return false;
            }
        }
    }

    bool matchesResampler() const
    {
        return frame->ch_layout.nb_channels == resamplerInput.channels && frame->format == resamplerInput.format
            && (frame->sample_rate <= 0 || frame->sample_rate == resamplerInput.rate);
    }

    bool ensureResampler()
    {
        if (resampler)
            return true;
        AVChannelLayout input {};
        if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&input, &frame->ch_layout);
        else
            av_channel_layout_default(&input, std::max(1, frame->ch_layout.nb_channels));
        AVChannelLayout output = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        int result = swr_alloc_set_opts2(&raw, &output, AV_SAMPLE_FMT_FLT, outputRate, &input,
            static_cast<AVSampleFormat>(frame->format), frame->sample_rate > 0 ? frame->sample_rate : sourceRate, 0,
            nullptr);
        Resampler made(raw);
        if (result < 0 || !made)
            return false;
        if (input.nb_channels == 1) {
            // Mono plays at full level on both sides (FFmpeg's default would lower it by 3 dB).
            double const matrix[2] = { 1.0, 1.0 };
            swr_set_matrix(made.get(), matrix, 1);
        }
        av_channel_layout_uninit(&input);
        if (swr_init(made.get()) < 0)
            return false;
        resampler = std::move(made);
        resamplerInput
            = { frame->ch_layout.nb_channels, frame->format, frame->sample_rate > 0 ? frame->sample_rate : sourceRate };
        return true;
    }

    // Silence for source samples [from, to) that no decoded frame covered (skipped packets), so
    // what follows keeps its place in the pass.
    void fillGap(std::int64_t from, std::int64_t to)
    {
        std::int64_t const gap = to - from;
        if (gap <= 0 || gap > longestFilledGapSeconds * sourceRate)
            return;
        swr_inject_silence(resampler.get(), static_cast<int>(gap));
    }

    void appendConverted(uint8_t const** input, int inputSamples)
    {
        int capacity = swr_get_out_samples(resampler.get(), inputSamples);
        if (capacity <= 0)
            return;
        std::size_t const used = pending.size();
        pending.resize(used + static_cast<std::size_t>(capacity) * 2);
        auto* output = reinterpret_cast<uint8_t*>(pending.data() + used);
        int converted = swr_convert(resampler.get(), &output, capacity, input, inputSamples);
        pending.resize(used + static_cast<std::size_t>(std::max(converted, 0)) * 2);
    }

    // Decodes until some frames are pending or the stream ends; false at the end.
    bool fillPending()
    {
        if (pendingOffset >= pending.size()) {
            pending.clear();
            pendingOffset = 0;
        }
        while (pending.size() == pendingOffset) {
            if (sourceEnded || failed)
                return false;
            if (!decodeFrame()) {
                sourceEnded = true;
                if (resampler && resampling())
                    appendConverted(nullptr, 0);
                continue;
            }
            std::int64_t const start = frameStart();
            std::int64_t const count = frame->nb_samples;
            // Where this frame should start if nothing was skipped since the pass's first frame
            // (before it, the stream's own start is taken as it is).
            std::int64_t const expected = sawFrame ? nextSourceSample : start;
            sawFrame = true;
            nextSourceSample = start + count;
            if (start >= sourceLength) {
                sourceEnded = true; // the rest is the encoder's padding
                if (resampler && resampling())
                    appendConverted(nullptr, 0);
                continue;
            }
            std::int64_t const from = std::max(start, sourceTarget);
            std::int64_t const to = std::min(start + count, sourceLength);
            if (from >= to)
                continue;
            if (!ensureResampler()) {
                failed = true;
                return false;
            }
            if (!matchesResampler()) {
                // A damaged packet decoded to another shape (channels, format, rate): the
                // resampler would read planes that are not there. Dropped, its stretch silent.
                nextSourceSample = expected;
                if (!skipDamagedPacket())
                    return false;
                continue;
            }
            fillGap(std::max(expected, sourceTarget), from);
            int const skip = static_cast<int>(from - start);
            int const bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
            uint8_t const* planes[AV_NUM_DATA_POINTERS] = {};
            if (av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format))) {
                int const channels = std::min(frame->ch_layout.nb_channels, AV_NUM_DATA_POINTERS);
                for (int c = 0; c < channels; ++c)
                    planes[c] = frame->extended_data[c] + static_cast<std::ptrdiff_t>(skip) * bytes;
            } else {
                planes[0] = frame->extended_data[0]
                    + static_cast<std::ptrdiff_t>(skip) * bytes * frame->ch_layout.nb_channels;
            }
            appendConverted(planes, static_cast<int>(to - from));
        }
        return true;
    }

    std::size_t read(float* out, std::size_t frames)
    {
        std::size_t done = 0;
        while (done < frames && position < length) {
            if (pendingOffset >= pending.size() && !fillPending())
                break;
            std::size_t available = (pending.size() - pendingOffset) / 2;
            std::size_t take = std::min({ frames - done, available, static_cast<std::size_t>(length - position) });
            std::memcpy(out + done * 2, pending.data() + pendingOffset, take * 2 * sizeof(float));
            pendingOffset += take * 2;
            done += take;
            position += static_cast<std::int64_t>(take);
        }
        return done;
    }

    bool restart()
    {
        format.reset();
        codec.reset();
        resampler.reset();
        demuxEnded = false;
        if (auto status = openInput(); !status) {
            log(status.error());
            return false;
        }
        return true;
    }

    // Starts over from the file's beginning and drops the frames before `target`. Decoding again
    // from a fresh decoder, rather than seeking within the stream, makes every pass identical:
    // AAC fills noise-like bands from a random generator whose state a seek would not restore.
    bool seek(std::int64_t target)
    {
        target = std::clamp<std::int64_t>(target, 0, length);
        if (!restart()) {
            failed = true;
            return false;
        }
        sourceEnded = false;
        failed = false;
        skippedThisPass = 0;
        sawFrame = false;
        pending.clear();
        pendingOffset = 0;
        sourceTarget = resampling() ? av_rescale(target, sourceRate, outputRate) : target;
        nextSourceSample = 0;
        position = target;
        undecodedBefore = 0;
        return true;
    }

    bool seekNear(std::int64_t target)
    {
        if (!seek(target))
            return false;
        // A few blocks before the target are decoded (and dropped), so the decoder's overlap has
        // settled by the first frame kept.
        constexpr std::int64_t settling = 4096;
        undecodedBefore = std::max<std::int64_t>(0, sourceTarget - settling);
        return true;
    }
};

Decoder::Decoder(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
Decoder::~Decoder() = default;

Result<std::unique_ptr<Decoder>> Decoder::open(std::filesystem::path const& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return Result<std::unique_ptr<Decoder>>::failure(path.string() + " is not a readable file");
    static bool const quietLibraries = [] {
        // Our own messages say what failed; FFmpeg's would repeat it on every bad packet.
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quietLibraries;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    NIMBREL_TRY_STATUS(impl->open());
    return std::unique_ptr<Decoder>(new Decoder(std::move(impl)));
}

std::int64_t Decoder::length() const
{
    return m_impl->length;
}
LoopPoints const& Decoder::loopPoints() const
{
    return m_impl->loop;
}
int Decoder::sourceSampleRate() const
{
    return m_impl->sourceRate;
}
bool Decoder::monoSource() const
{
    return m_impl->mono;
}
float Decoder::playbackGain() const
{
    return m_impl->gain;
}
std::int64_t Decoder::position() const
{
    return m_impl->position;
}
std::size_t Decoder::read(float* interleaved, std::size_t frames)
{
    return m_impl->read(interleaved, frames);
}
bool Decoder::seek(std::int64_t frame)
{
    return m_impl->seek(frame);
}

bool Decoder::seekNear(std::int64_t frame)
{
    return m_impl->seekNear(frame);
}
std::int64_t Decoder::skippedPackets() const
{
    return m_impl->skippedPackets;
}

}
