#pragma once

#include <memory>
#include <string_view>

#include "app/ScreenContext.h"
#include "platform/ui/ViewController.h"

namespace nimbrel::ui {
class VideoView;
class View;
}

namespace nimbrel {

// The welcome screen, shown once on the very first start: the introductory video plays in an
// endless loop over the screen's still background, and the close control returns to the main
// screen. Its layout is resources/layouts/welcome.json.
//
// The video view stands for the player and its layer together: it fills `theMainView` (sized
// once, when the screen loads), aspect fill, and loops by seeking to zero at the end of the item
// while it keeps playing. The video has no sound track and plays muted as well, so the storm is
// never interrupted. Without the video file the screen shows its background and close control,
// and one log line says what is missing. Main thread only.
class welcomeViewController final : public ui::ViewController {
public:
    static constexpr std::string_view layoutName = "welcome";
    // The video resource, at the top level of the resource directory.
    static constexpr std::string_view videoResource = "welcomeVideoE";
    static constexpr std::string_view videoType = "mov";

    explicit welcomeViewController(ScreenContext context);

    void bind(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;

    // The close control's action: dismisses the screen, animated.
    void close(ui::View& sender);

    // The player, made when the screen loads (empty when the video file is missing).
    std::shared_ptr<ui::VideoView> avPlayer;
    // Outlet: the view the video is shown in.
    std::shared_ptr<ui::View> theMainView;

private:
    ScreenContext m_context;
};

}
