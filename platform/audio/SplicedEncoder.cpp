#include "platform/audio/SplicedEncoder.h"

#include <algorithm>
#include <cassert>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/BlockPipeline.h"

namespace nimbrel::platform {

namespace {
constexpr std::size_t blockFrames = AudioSystem::sampleRate; // a second
}

// A lane's encoding state. Its worker owns it until the pipeline is closed, then the producer.
struct SplicedEncoder::Lane {
    std::int64_t chunk { 0 }; // the chunk being fed: lane 0 the even ones, lane 1 the odd ones
    std::unique_ptr<AudioEncoder> encoder; // made at the chunk's first frame
    std::int64_t received { 0 }; // frames of the chunk's input fed so far
    bool last { false }; // set by finish(): the chunk keeps its packets to the end
    std::vector<Packet> kept; // the chunk's own packets
    std::vector<Packet> beyond; // packets past the chunk's end, needed only if it is the last
    std::unique_ptr<BlockPipeline> pipeline; // destroyed first: its worker uses the fields above
};

SplicedEncoder::SplicedEncoder(MakeEncoder makeEncoder, Layout layout, PacketSink sink)
    : m_makeEncoder(std::move(makeEncoder))
    , m_layout(layout)
    , m_sink(std::move(sink))
{
    assert(m_layout.chunkFrames > 0 && m_layout.chunkFrames % 1024 == 0);
    assert(m_layout.prerollFrames % 1024 == 0 && m_layout.prerollFrames >= 0 && m_layout.postrollFrames >= 0);
    assert(m_layout.prerollFrames + m_layout.postrollFrames < m_layout.chunkFrames);
    // Enough queued for a whole chunk's input: the producer can fill one lane's next chunk while
    // both lanes encode.
    std::int64_t const laneInput = m_layout.prerollFrames + m_layout.chunkFrames + m_layout.postrollFrames;
    auto const queuedBlocks = static_cast<std::size_t>(laneInput / static_cast<std::int64_t>(blockFrames)) + 2;
    for (std::int64_t index = 0; index < 2; ++index) {
        auto lane = std::make_unique<Lane>();
        lane->chunk = index;
        Lane& self = *lane;
        lane->pipeline = std::make_unique<BlockPipeline>(
            [this, &self](float const* samples, std::size_t frames) { return feed(self, samples, frames); },
            blockFrames, queuedBlocks);
        m_lanes.push_back(std::move(lane));
    }
}

SplicedEncoder::~SplicedEncoder() = default;

std::int64_t SplicedEncoder::inputBegin(std::int64_t chunk) const
{
    return std::max<std::int64_t>(0, chunk * m_layout.chunkFrames - m_layout.prerollFrames);
}

std::int64_t SplicedEncoder::inputEnd(std::int64_t chunk) const
{
    return (chunk + 1) * m_layout.chunkFrames + m_layout.postrollFrames;
}

Status SplicedEncoder::push(float const* interleaved, std::size_t frames)
{
    std::int64_t const begin = m_position;
    std::int64_t const end = begin + static_cast<std::int64_t>(frames);
    for (std::int64_t index = 0; index < 2; ++index) {
        Lane& lane = *m_lanes[static_cast<std::size_t>(index)];
        // A lane's chunks do not overlap one another; the first that can reach `begin` is the
        // one before the chunk holding it.
        std::int64_t chunk = std::max<std::int64_t>(0, begin / m_layout.chunkFrames - 1);
        if (chunk % 2 != index)
            ++chunk;
        for (; inputBegin(chunk) < end; chunk += 2) {
            std::int64_t const from = std::max(begin, inputBegin(chunk));
            std::int64_t const to = std::min(end, inputEnd(chunk));
            if (from >= to)
                continue;
            if (auto status
                = lane.pipeline->push(interleaved + (from - begin) * 2, static_cast<std::size_t>(to - from));
                !status)
                return status;
        }
    }
    m_position = end;
    return deliverFinishedChunks();
}

// Worker thread: feeds the lane's chunks one after the other; a chunk whose input is complete
// is flushed and its packets handed to the producer.
Status SplicedEncoder::feed(Lane& lane, float const* interleaved, std::size_t frames)
{
    auto const sink = [this, &lane](AVPacket& packet) { return keep(lane, packet); };
    while (frames > 0) {
        if (!lane.encoder) {
            auto made = m_makeEncoder();
            if (!made)
                return Status::failure(made.error());
            lane.encoder = std::move(made.value());
            lane.received = 0;
        }
        std::int64_t const length = inputEnd(lane.chunk) - inputBegin(lane.chunk);
        auto const taken = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames), length - lane.received));
        if (auto status = lane.encoder->encode(interleaved, taken, sink); !status)
            return status;
        lane.received += static_cast<std::int64_t>(taken);
        interleaved += taken * 2;
        frames -= taken;
        if (lane.received == length) {
            if (auto status = lane.encoder->flush(sink); !status)
                return status;
            {
                std::lock_guard lock(m_mutex);
                m_finished[lane.chunk] = std::move(lane.kept);
            }
            lane.kept.clear();
            lane.beyond.clear();
            lane.encoder.reset();
            lane.chunk += 2;
        }
    }
    return Done {};
}

// Places one packet of the lane's chunk on the stream's time line: dropped in the pre-roll, kept
// inside the chunk, put aside past its end.
Status SplicedEncoder::keep(Lane& lane, AVPacket& packet)
{
    std::int64_t const offset = inputBegin(lane.chunk);
    std::int64_t const start = packet.pts + offset;
    if (lane.chunk > 0 && start < lane.chunk * m_layout.chunkFrames)
        return Done {};
    Packet copy(av_packet_alloc());
    if (!copy)
        return Status::failure("out of memory encoding");
    av_packet_move_ref(copy.get(), &packet);
    copy->pts = start;
    copy->dts += offset;
    bool const inside = lane.last || start < (lane.chunk + 1) * m_layout.chunkFrames;
    (inside ? lane.kept : lane.beyond).push_back(std::move(copy));
    return Done {};
}

// Producer thread: hands over, in order, every chunk whose packets are ready.
Status SplicedEncoder::deliverFinishedChunks()
{
    while (true) {
        std::vector<Packet> packets;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_finished.find(m_nextChunk);
            if (found == m_finished.end())
                return Done {};
            packets = std::move(found->second);
            m_finished.erase(found);
        }
        for (auto& packet : packets)
            if (auto status = m_sink(*packet); !status)
                return status;
        ++m_nextChunk;
    }
}

Status SplicedEncoder::finish()
{
    Status status = Done {};
    for (auto& lane : m_lanes)
        if (auto closed = lane->pipeline->close(); !closed && status)
            status = closed;
    if (!status)
        return status;
    // The workers are done: their lanes are this thread's now. Every chunk before the first one
    // still open is finished.
    if (auto delivered = deliverFinishedChunks(); !delivered)
        return delivered;
    Lane& last = *std::min_element(m_lanes.begin(), m_lanes.end(), [](auto const& a, auto const& b) {
        return a->chunk < b->chunk;
    })->get();
    assert(last.chunk == m_nextChunk);
    if (!last.encoder)
        return Done {}; // nothing was pushed
    last.last = true;
    for (auto& packet : last.beyond)
        last.kept.push_back(std::move(packet));
    last.beyond.clear();
    if (auto flushed = last.encoder->flush([this, &last](AVPacket& packet) { return keep(last, packet); }); !flushed)
        return flushed;
    for (auto& packet : last.kept)
        if (auto written = m_sink(*packet); !written)
            return written;
    last.kept.clear();
    ++m_nextChunk;
    return Done {};
}

}
