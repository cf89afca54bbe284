#include "platform/ui/VideoView.h"

#include <nlohmann/json.hpp>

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

}
