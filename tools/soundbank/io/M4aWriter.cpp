/*
 * Writes stereo frames as AAC in an m4a container, and lays loops out so that both ends carry a
 * copy of their neighbouring frames. A looping recording goes through layOutLoop first, and the
 * result is passed to writeM4a with the same layout and lead-in, because writeM4a only tags the
 * frames and does not rearrange them. The encoding runs in a fixed order: open the encoder,
 * describe the stream and tags, write the header, feed blocks while draining packets, flush, write
 * the trailer. Only a finished file takes the target name.
 */
#include "tools/soundbank/io/M4aWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cstdio>
#include <memory>

#include "platform/audio/FfmpegHandles.h"
#include "platform/audio/RecordingTags.h"
#include <system_error>

namespace nimbrel::soundbank {

namespace {

std::string describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Moves every packet the encoder has ready into the file.
int drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet)
{
    for (;;) {
        int result = avcodec_receive_packet(codec, packet);
        // Neither code is an error: EAGAIN means the encoder wants more input, and EOF that a
        // flush has given up its last packet.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        // The muxer may choose another time base for the stream when the header is written, so the
        // encoder's timestamps are converted packet by packet.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, ready for the next
        // receive.
        result = av_interleaved_write_frame(format, packet);
        if (result < 0)
            return result;
    }
}

platform::Status encode(std::filesystem::path const& path, StereoBuffer const& frames,
    std::optional<LoopLayout> const& loop, int bitRate, std::size_t hiddenLeadIn, std::optional<double> gainDb)
{
    AVFormatContext* rawFormat = nullptr;
    int result = avformat_alloc_output_context2(&rawFormat, nullptr, "ipod", nullptr);
    if (result < 0 || !rawFormat)
        return platform::Failure { "cannot set up the m4a muxer: " + describe(result) };
    platform::FormatOutput format(rawFormat);

    AVCodec const* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder)
        return platform::Failure { "this FFmpeg has no AAC encoder" };
    platform::CodecContext codec(avcodec_alloc_context3(encoder));
    codec->sample_rate = 48000;
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->bit_rate = bitRate;
    codec->time_base = AVRational { 1, 48000 };
    av_channel_layout_default(&codec->ch_layout, 2);
    // Such a container keeps the codec's setup data in its header instead of in the packets. The
    // flag has to be set before the encoder is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // These private options take effect only if they are set before avcodec_open2.
    av_opt_set_int(codec->priv_data, "aac_pns", 0, 0);
    av_opt_set_int(codec->priv_data, "aac_is", 0, 0);
    // Temporal noise shaping makes this encoder throw the odd spike at a block edge, up to 3 dB
    // over the true peak of the input; without it peaks survive the round trip.
    av_opt_set_int(codec->priv_data, "aac_tns", 0, 0);
    // The fast quantiser search codes rain as well as the default two-loop search at this bit
    // rate and takes two thirds of the time (the bank encodes every loop at least once more to
    // check its seam and peaks).
    av_opt_set(codec->priv_data, "aac_coder", "fast", 0);
    result = avcodec_open2(codec.get(), encoder, nullptr);
    if (result < 0)
        return platform::Failure { "cannot open the AAC encoder: " + describe(result) };

    AVStream* stream = avformat_new_stream(format.get(), nullptr);
    stream->time_base = codec->time_base;
    // Copied after opening, because only then does the context hold the setup data that the header
    // needs.
    avcodec_parameters_from_context(stream->codecpar, codec.get());

    if (loop) {
        av_dict_set(&format->metadata, platform::recordingTags::loopStart, std::to_string(loop->start).c_str(), 0);
        av_dict_set(&format->metadata, platform::recordingTags::loopLength, std::to_string(loop->length).c_str(), 0);
        av_dict_set(
            &format->metadata, platform::recordingTags::loopCrossfade, std::to_string(loop->crossfade).c_str(), 0);
    }
    if (gainDb) {
        char text[32];
        // Two decimals are kept: a gain of -3.456 is stored as -3.46.
        std::snprintf(text, sizeof text, "%.2f", *gainDb);
        av_dict_set(&format->metadata, platform::recordingTags::gainDb, text, 0);
    }
    result = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0)
        return platform::Failure { "cannot create " + path.string() + ": " + describe(result) };
    AVDictionary* options = nullptr;
    // Without this flag the muxer leaves out metadata keys it does not know, such as custom loop
    // tags.
    av_dict_set(&options, "movflags", "use_metadata_tags", 0);
    av_dict_set(&options, "movie_timescale", "48000", 0);
    result = avformat_write_header(format.get(), &options);
    // Writing the header leaves the unused options in the dictionary, so it is freed whether or
    // not the call succeeded.
    av_dict_free(&options);
    if (result < 0)
        return platform::Failure { "cannot write the m4a header: " + describe(result) };

    platform::Frame frame(av_frame_alloc());
    platform::Packet packet(av_packet_alloc());
    // The encoder sets its frame size on opening; 1024 stands in when it reports none.
    int const blockSize = codec->frame_size > 0 ? codec->frame_size : 1024;
    std::size_t const total = frames.frames();
    for (std::size_t start = 0; start < total; start += static_cast<std::size_t>(blockSize)) {
        // Only the last block may be short: 2500 frames go in as 1024, 1024 and 452.
        int const count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockSize), total - start));
        // The encoder may still hold the previous block's buffers, so each block gets new ones.
        // The unref also clears the frame's fields, which is why they are all set again.
        av_frame_unref(frame.get());
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = 48000;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        result = av_frame_get_buffer(frame.get(), 0);
        if (result < 0)
            return platform::Failure { "out of memory while encoding: " + describe(result) };
        // The format is planar: one plane for each channel, not interleaved pairs.
        auto* left = reinterpret_cast<float*>(frame->data[0]);
        auto* right = reinterpret_cast<float*>(frame->data[1]);
        for (int i = 0; i < count; ++i) {
            left[i] = frames.left[start + static_cast<std::size_t>(i)];
            right[i] = frames.right[start + static_cast<std::size_t>(i)];
        }
        // Lead-in frames get negative times, so the first audible frame sits at 0. With a lead-in
        // of 512, the first block starts at -512.
        frame->pts = static_cast<std::int64_t>(start) - static_cast<std::int64_t>(hiddenLeadIn);
        result = avcodec_send_frame(codec.get(), frame.get());
        if (result < 0)
            return platform::Failure { "AAC encoding failed: " + describe(result) };
        result = drain(codec.get(), format.get(), stream, packet.get());
        if (result < 0)
            return platform::Failure { "writing " + path.string() + " failed: " + describe(result) };
    }
    // A null frame starts the flush. The encoder still holds delayed samples, and without this the
    // end of the recording would be lost.
    avcodec_send_frame(codec.get(), nullptr);
    result = drain(codec.get(), format.get(), stream, packet.get());
    if (result < 0)
        return platform::Failure { "writing " + path.string() + " failed: " + describe(result) };
    // The trailer completes the file's index, so it can only follow the last packet.
    result = av_write_trailer(format.get());
    if (result < 0)
        return platform::Failure { "cannot finish " + path.string() + ": " + describe(result) };
    return platform::Done {};
}

}

StereoBuffer layOutLoop(StereoBuffer const& loop, LoopLayout const& layout, std::size_t hiddenLeadIn)
{
    std::size_t const n = loop.frames();
    std::size_t const before = layout.start + hiddenLeadIn;
    StereoBuffer out(n + before + layout.start);
    for (std::size_t i = 0; i < out.frames(); ++i) {
        // Output frame `before` maps to loop frame 0. With n = 48000, start 4096 and no lead-in,
        // frame 0 takes 43904, frame 4096 takes 0, and frame 52096 takes 0 again for the copied
        // head. Reducing `before` modulo n first keeps the unsigned subtraction from wrapping,
        // even when the lead-in is longer than the loop. The loop must not be empty.
        std::size_t const source = (i + n - before % n) % n;
        out.left[i] = loop.left[source];
        out.right[i] = loop.right[source];
    }
    return out;
}

platform::Status writeM4a(std::filesystem::path const& path, StereoBuffer const& frames,
    std::optional<LoopLayout> const& loop, int bitRate, std::size_t hiddenLeadIn, std::optional<double> gainDb)
{
    // Same extension, so the muxer knows the kind of file; a leading dot keeps it out of sight.
    auto const partial = path.parent_path() / ("." + path.filename().string() + ".partial.m4a");
    // A failed removal is ignored so that the caller gets the encoding error, which is the one
    // that matters.
    if (auto encoded = encode(partial, frames, loop, bitRate, hiddenLeadIn, gainDb); !encoded) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return encoded;
    }
    std::error_code error;
    // The partial file lies in the target's own directory, so the rename stays on one file system
    // and needs no copy.
    std::filesystem::rename(partial, path, error);
    if (error)
        return platform::Failure { "cannot move " + partial.string() + " into place: " + error.message() };
    return platform::Done {};
}

}
