#include "tools/soundbank/io/M4aReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstdlib>
#include <memory>

#include "platform/audio/FfmpegHandles.h"

namespace nimbrel::soundbank {

namespace {

std::optional<std::size_t> tag(AVDictionary* metadata, char const* key)
{
    AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (!entry)
        return std::nullopt;
    char* end = nullptr;
    long long const value = std::strtoll(entry->value, &end, 10);
    if (end == entry->value || *end != '\0' || value < 0)
        return std::nullopt;
    return static_cast<std::size_t>(value);
}

}

platform::Result<DecodedRecording> readRecording(std::filesystem::path const& path)
{
    AVFormatContext* rawInput = nullptr;
    if (avformat_open_input(&rawInput, path.c_str(), nullptr, nullptr) < 0)
        return platform::Failure { "cannot open " + path.string() };
    platform::FormatInput input(rawInput);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return platform::Failure { "cannot read " + path.string() };
    int const streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return platform::Failure { path.string() + " has no audio" };
    AVStream* stream = input->streams[streamIndex];
    AVCodec const* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return platform::Failure { path.string() + ": no decoder" };
    platform::CodecContext codec(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(codec.get(), stream->codecpar);
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return platform::Failure { path.string() + ": cannot open the decoder" };

    SwrContext* rawResampler = nullptr;
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    swr_alloc_set_opts2(&rawResampler, &stereo, AV_SAMPLE_FMT_FLTP, 48000, &codec->ch_layout, codec->sample_fmt,
        codec->sample_rate, 0, nullptr);
    platform::Resampler resampler(rawResampler);
    if (!resampler || swr_init(resampler.get()) < 0)
        return platform::Failure { path.string() + ": cannot convert its samples" };

    // The stream's duration says where the audio ends; what the decoder returns past it is the
    // encoder's padding.
    std::optional<std::size_t> wanted;
    if (stream->duration > 0 && codec->sample_rate == 48000)
        wanted = static_cast<std::size_t>(av_rescale_q(stream->duration, stream->time_base, AVRational { 1, 48000 }));

    DecodedRecording recording;
    platform::Frame frame(av_frame_alloc());
    platform::Packet packet(av_packet_alloc());
    std::vector<float> left(8192), right(8192);
    auto consume = [&]() {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            int const capacity = swr_get_out_samples(resampler.get(), frame->nb_samples);
            left.resize(static_cast<std::size_t>(capacity));
            right.resize(static_cast<std::size_t>(capacity));
            uint8_t* outputs[2] = { reinterpret_cast<uint8_t*>(left.data()), reinterpret_cast<uint8_t*>(right.data()) };
            int const converted = swr_convert(resampler.get(), outputs, capacity,
                const_cast<uint8_t const**>(frame->extended_data), frame->nb_samples);
            for (int i = 0; i < converted; ++i) {
                recording.frames.left.push_back(left[static_cast<std::size_t>(i)]);
                recording.frames.right.push_back(right[static_cast<std::size_t>(i)]);
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            consume();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(codec.get(), nullptr);
    consume();
    if (wanted && recording.frames.frames() > *wanted) {
        recording.frames.left.resize(*wanted);
        recording.frames.right.resize(*wanted);
    }

    auto start = tag(input->metadata, kLoopStartTag);
    auto length = tag(input->metadata, kLoopLengthTag);
    auto crossfade = tag(input->metadata, kLoopCrossfadeTag);
    if (start && length && crossfade && *length > 0 && *start + *length + *crossfade <= recording.frames.frames())
        recording.loop = LoopLayout { *start, *length, *crossfade };
    if (AVDictionaryEntry* gain = av_dict_get(input->metadata, kGainTag, nullptr, 0))
        recording.gainDb = std::strtod(gain->value, nullptr);
    return recording;
}

StereoBuffer playLoop(DecodedRecording const& recording, int passes)
{
    auto const& x = recording.frames;
    if (!recording.loop) {
        StereoBuffer out(x.frames() * static_cast<std::size_t>(passes));
        for (std::size_t i = 0; i < out.frames(); ++i) {
            out.left[i] = x.left[i % x.frames()];
            out.right[i] = x.right[i % x.frames()];
        }
        return out;
    }
    auto const [start, length, crossfade] = *recording.loop;
    StereoBuffer out(length * static_cast<std::size_t>(passes));
    for (int pass = 0; pass < passes; ++pass)
        for (std::size_t i = 0; i < length; ++i) {
            std::size_t const o = static_cast<std::size_t>(pass) * length + i;
            if (pass > 0 && i < crossfade) {
                double const w = (static_cast<double>(i) + 0.5) / static_cast<double>(crossfade);
                out.left[o] = static_cast<float>((1 - w) * x.left[start + length + i] + w * x.left[start + i]);
                out.right[o] = static_cast<float>((1 - w) * x.right[start + length + i] + w * x.right[start + i]);
            } else {
                out.left[o] = x.left[start + i];
                out.right[o] = x.right[start + i];
            }
        }
    return out;
}

}
