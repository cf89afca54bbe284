#include "platform/ui/VideoView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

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

void VideoView::encodeProperties(nlohmann::json& properties) const
{
    View::encodeProperties(properties);
    properties["file"] = m_file.empty() ? nlohmann::json(nullptr) : nlohmann::json(m_file);
    properties["gravity"] = m_gravity == VideoGravity::AspectFill ? "aspectFill"
        : m_gravity == VideoGravity::AspectFit                    ? "aspectFit"
                                                                  : "resize";
    properties["playing"] = m_playing;
    properties["loops"] = m_loops;
    properties["muted"] = m_muted;
}

platform::Result<bool> VideoView::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "file")
        return decodeInto(value, decodeString, [&](std::string file) { setFile(std::move(file)); });
    if (key == "gravity") {
        auto decode = [](nlohmann::json const& item) {
            return decodeChoice<VideoGravity>(item,
                { { "aspectFill", VideoGravity::AspectFill }, { "aspectFit", VideoGravity::AspectFit },
                    { "resize", VideoGravity::Resize } });
        };
        return decodeInto(value, decode, [&](VideoGravity gravity) { setGravity(gravity); });
    }
    if (key == "playing")
        return decodeInto(value, decodeBool, [&](bool playing) { playing ? play() : pause(); });
    if (key == "loops")
        return decodeInto(value, decodeBool, [&](bool loops) { setLoops(loops); });
    if (key == "muted")
        return decodeInto(value, decodeBool, [&](bool muted) { setMuted(muted); });
    return View::decodeProperty(key, value);
}

}
