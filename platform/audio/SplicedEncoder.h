#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioEncoder.h"
#include "platform/Result.h"

namespace nimbrel::platform {

class BlockPipeline;

// Encodes one AAC stream with two encoders on two threads, for renders far faster than one
// encoder can go. The stream is cut into chunks of `chunkFrames` (a whole number of the codec's
// 1024-frame packets); the two lanes take turns, lane 0 the even chunks and lane 1 the odd ones,
// each chunk with an encoder of its own. The packets are joined in order into one stream.
//
// Why the joins are clean: an AAC packet decodes on its own, and the decoder overlaps each
// packet's second half with the next packet's first half, which cancels the transform's aliasing
// when both came from the same samples with matching windows. So a chunk's encoder starts
// `prerollFrames` early, on the end of the chunk before, and its packets from there up to the
// chunk's start are dropped: by the start its window decisions and bit allocation have settled on
// what the previous encoder had. It also goes on `postrollFrames` past the chunk's end, so its
// last kept packet is made from the same samples and lookahead the next encoder sees. What is
// left at a join is the codec's own quantisation noise, as anywhere else. The packets depend only
// on the samples: the same samples give the same bytes, whatever the threads do.
//
// The last chunk is the one still open when finish() is called; it keeps every packet to the end
// (the codec's own end padding and last packet length, as with one encoder). A stream shorter
// than a chunk is exactly what one encoder makes of it.
//
// The producer's input is queued per lane: up to about a chunk per lane (2 × 23 MB for 60 s), so
// that both lanes have work while the producer runs ahead. push() and finish() are called from
// one thread, which also gets the packets, in stream order, timestamps in 1/48000 s.
class SplicedEncoder {
public:
    struct Layout {
        std::int64_t chunkFrames { 2816 * 1024 }; // 60.07 s
        std::int64_t prerollFrames { 32 * 1024 };
        std::int64_t postrollFrames { 3 * 1024 };
    };
    using MakeEncoder = std::function<Result<std::unique_ptr<AudioEncoder>>()>;
    using PacketSink = AudioEncoder::PacketSink;

    // The layout must hold whole packets, with pre-roll and post-roll together shorter than a
    // chunk.
    SplicedEncoder(MakeEncoder makeEncoder, Layout layout, PacketSink sink);
    ~SplicedEncoder();
    SplicedEncoder(SplicedEncoder const&) = delete;
    SplicedEncoder& operator=(SplicedEncoder const&) = delete;

    Status push(float const* interleaved, std::size_t frames);
    Status finish();

private:
    struct Lane;
    std::int64_t inputBegin(std::int64_t chunk) const;
    std::int64_t inputEnd(std::int64_t chunk) const;
    Status feed(Lane& lane, float const* interleaved, std::size_t frames);
    Status keep(Lane& lane, AVPacket& packet);
    Status deliverFinishedChunks();

    MakeEncoder m_makeEncoder;
    Layout m_layout;
    PacketSink m_sink;
    std::int64_t m_position { 0 }; // frames pushed
    std::int64_t m_nextChunk { 0 }; // the next chunk whose packets go to the sink
    std::mutex m_mutex;
    std::map<std::int64_t, std::vector<Packet>> m_finished; // chunk → its kept packets
    std::vector<std::unique_ptr<Lane>> m_lanes;
};

}
