// The welcome video the build makes (tools/welcome-video), read back with FFmpeg as the page's
// browser will get it: H.264 in a .mov container with no sound track, 10-20 s long, under 2 MB,
// and a loop whose seam is no bigger a change than any other step from frame to frame.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/FfmpegHandles.h"

namespace nimbrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace nimbrel::platform;

fs::path const video = fs::path(NIMBREL_RESOURCE_DIR) / "welcomeVideoE.mov";

// A frame's luma on a coarse grid (every fourth pixel each way): enough to see the rain move.
using Luma = std::vector<std::uint8_t>;

// Mean absolute difference per sample: {10, 20} against {13, 19} gives (3 + 1) / 2 = 2. Both grids
// must be non-empty and of equal size, as the length of `a` sets the loop.
double meanDifference(Luma const& a, Luma const& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

TEST(WelcomeVideoTest, IsAShortSilentH264MovieThatLoopsWithoutAJump)
{
    ASSERT_TRUE(fs::is_regular_file(video)) << video;
    EXPECT_LT(fs::file_size(video), 2'000'000u);

    AVFormatContext* opened = nullptr;
    ASSERT_EQ(avformat_open_input(&opened, video.c_str(), nullptr, nullptr), 0);
    // Takes over the opened context, so a failing ASSERT further down still releases it.
    FormatInput format(opened);
    ASSERT_GE(avformat_find_stream_info(format.get(), nullptr), 0);
    // FFmpeg names this demuxer with a comma-separated list of formats, so the name is searched
    // rather than compared.
    EXPECT_NE(std::string(format->iformat->name).find("mov"), std::string::npos) << format->iformat->name;

    int videoStreams = 0;
    int otherStreams = 0;
    AVStream* stream = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++videoStreams;
            stream = format->streams[i];
        } else {
            ++otherStreams;
        }
    }
    // Fatal, because `stream` is still null if no video stream was found.
    ASSERT_EQ(videoStreams, 1);
    EXPECT_EQ(otherStreams, 0) << "no sound track: the storm is never interrupted";
    EXPECT_EQ(stream->codecpar->codec_id, AV_CODEC_ID_H264);
    EXPECT_LT(stream->codecpar->width, stream->codecpar->height) << "portrait, like the screen";
    // The container's duration is in units of 1/AV_TIME_BASE, that is microseconds: 12,000,000
    // means 12 s.
    double const seconds = double(format->duration) / AV_TIME_BASE;
    EXPECT_GE(seconds, 10);
    EXPECT_LE(seconds, 20);

    auto const* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    ASSERT_TRUE(codec);
    CodecContext decoder(avcodec_alloc_context3(codec));
    ASSERT_GE(avcodec_parameters_to_context(decoder.get(), stream->codecpar), 0);
    ASSERT_GE(avcodec_open2(decoder.get(), codec, nullptr), 0);

    std::vector<Luma> frames;
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    // One packet may yield no frame or several, since the decoder can hold frames back to reorder
    // them, so this takes all that are ready.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            Luma luma;
            // Rows are linesize bytes apart, which may be more than the width because of padding.
            for (int y = 0; y < frame->height; y += 4)
                for (int x = 0; x < frame->width; x += 4)
                    luma.push_back(frame->data[0][y * frame->linesize[0] + x]);
            frames.push_back(std::move(luma));
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream->index && avcodec_send_packet(decoder.get(), packet.get()) == 0)
            drain();
        // Each read hands over a new reference to the data, which must be released before the
        // packet is reused.
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input has ended, so it gives up the frames it still
    // holds. Without it the seam could be measured from a frame before the last.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    ASSERT_GT(frames.size(), 100u);

    std::vector<double> steps;
    for (std::size_t i = 1; i < frames.size(); ++i)
        steps.push_back(meanDifference(frames[i - 1], frames[i]));
    auto sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    // The median is hardly moved by a few unusually large steps, so it stands for a normal one.
    double const median = sorted[sorted.size() / 2];
    double const seam = meanDifference(frames.back(), frames.front());
    EXPECT_GT(median, 0.3) << "the rain moves from frame to frame";
    // With a median step of 2.0, the seam must stay below 3.0.
    EXPECT_LT(seam, 1.5 * median) << "the end runs on into the start (median step " << median << ")";
}

}
}
