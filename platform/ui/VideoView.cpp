/*
 * Stores which movie to show and how, for the page to play. Each setter records its value and
 * calls changed(), so that the hub encodes the view again at its next commit. The property table
 * is the other way in: its writers call the same setters, and its readers produce what the page is
 * sent.
 */
#include "platform/ui/VideoView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

void VideoView::setFile(std::string path)
{
    m_file = std::move(path);
    changed();
}

void VideoView::setGravity(VideoGravity gravity)
{
    m_gravity = gravity;
    changed();
}

// Sets only the wanted state; no position is kept here, so calling it while already playing just
// stamps the view again.
void VideoView::play()
{
    m_playing = true;
    changed();
}

void VideoView::pause()
{
    m_playing = false;
    changed();
}

void VideoView::setLoops(bool loops)
{
    m_loops = loops;
    changed();
}

void VideoView::setMuted(bool muted)
{
    m_muted = muted;
    changed();
}

PropertyTable const& VideoView::classProperties()
{
    using P = PropertyOf<VideoView>;
    auto decodeGravity = [](nlohmann::json const& item) {
        return decodeChoice<VideoGravity>(item,
            { { "aspectFill", VideoGravity::AspectFill }, { "aspectFit", VideoGravity::AspectFit },
                { "resize", VideoGravity::Resize } });
    };
    static PropertyTable const table(&View::classProperties(),
        {
            P::readWrite(
                "file",
                [](VideoView const& view) {
                    // No file goes out as null, so the page can tell it from a path.
                    return view.m_file.empty() ? nlohmann::json(nullptr) : nlohmann::json(view.m_file);
                },
                decodeString, [](VideoView& view, std::string file) { view.setFile(std::move(file)); }),
            P::readWrite(
                "gravity",
                [](VideoView const& view) {
                    // These names must stay the same as those decodeGravity accepts, or a value
                    // that was read out could not be written back. A new VideoGravity needs a line
                    // in both places, since here it would fall through to "resize".
                    return view.m_gravity == VideoGravity::AspectFill ? "aspectFill"
                        : view.m_gravity == VideoGravity::AspectFit   ? "aspectFit"
                                                                      : "resize";
                },
                decodeGravity, [](VideoView& view, VideoGravity gravity) { view.setGravity(gravity); }),
            P::readWrite(
                "playing", [](VideoView const& view) { return view.m_playing; }, decodeBool,
                [](VideoView& view, bool playing) { playing ? view.play() : view.pause(); }),
            P::readWrite(
                "loops", [](VideoView const& view) { return view.m_loops; }, decodeBool,
                [](VideoView& view, bool loops) { view.setLoops(loops); }),
            P::readWrite(
                "muted", [](VideoView const& view) { return view.m_muted; }, decodeBool,
                [](VideoView& view, bool muted) { view.setMuted(muted); }),
        });
    return table;
}

}
