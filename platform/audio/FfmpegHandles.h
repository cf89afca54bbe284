/*
 * Ties each FFmpeg object to a unique_ptr whose deleter calls the matching FFmpeg release
 * function, so a handle that is reset or goes out of scope frees what it holds. unique_ptr skips
 * the deleter for null, which is why none of them checks its pointer.
 */
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace nimbrel::platform {

// Owning handles for the FFmpeg objects the decoder, the file writer and the sound-bank tools use.
struct FormatInputCloser {
    // FFmpeg takes the pointer's address and nulls it; here that only clears the by-value
    // parameter.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// A muxer's context closes its file (when it opened one) before it goes.
struct FormatOutputCloser {
    void operator()(AVFormatContext* context) const
    {
        // avformat_free_context does not close pb, so it must be closed while the context still
        // holds it.
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct AudioFifoFreer {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using FormatInput = std::unique_ptr<AVFormatContext, FormatInputCloser>;
using FormatOutput = std::unique_ptr<AVFormatContext, FormatOutputCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoFreer>;

inline std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // For an unknown code av_strerror still writes a generic message, so its result can be
    // ignored.
    av_strerror(code, text, sizeof text);
    return text;
}

}
