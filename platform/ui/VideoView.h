#pragma once

#include <string>

#include "platform/ui/View.h"

namespace nimbrel::ui {

enum class VideoGravity { AspectFill, AspectFit, Resize };

// Plays a movie file (a resource path) in the page. Aspect fill scales it, keeping its shape,
// until it covers the view and crops the overflow. Looping seeks to zero at the end and plays on.
class VideoView final : public View {
public:
    static constexpr std::string_view typeName = "VideoView";
    using View::View;
    std::string_view className() const override { return typeName; }

    std::string const& file() const { return m_file; }
    void setFile(std::string path);
    VideoGravity gravity() const { return m_gravity; }
    void setGravity(VideoGravity gravity);
    void play();
    void pause();
    bool isPlaying() const { return m_playing; }
    bool loops() const { return m_loops; }
    void setLoops(bool loops);
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }

private:
    std::string m_file;
    VideoGravity m_gravity { VideoGravity::AspectFill };
    bool m_playing { false };
    bool m_loops { false };
    bool m_muted { false };
};

}
