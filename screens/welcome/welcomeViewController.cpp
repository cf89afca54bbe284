#include "screens/welcome/welcomeViewController.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/log/Log.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/View.h"

namespace nimbrel {

using ui::View;

welcomeViewController::welcomeViewController(ScreenContext context)
    : ui::ViewController(std::string(layoutName))
    , m_context(std::move(context))
{
}

void welcomeViewController::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("theMainView", theMainView);
    bindings.action("close:", [this](View& sender) { close(sender); });
}

void welcomeViewController::viewDidLoad()
{
    // 1. The resource "welcomeVideoE" of type "mov", at the top of the resource directory.
    auto const fileName = std::string(videoResource) + "." + std::string(videoType);
    auto const path = m_context.resources / fileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        platform::log("The welcome video " + path.string() + " is missing; the welcome screen shows its background");
        return;
    }

    // 2-7. The player and its layer: sized to the view once, aspect fill, on top of the view's
    // content. At the end of the item it seeks to zero and plays on, for as long as the screen
    // exists.
    auto const bounds = theMainView->bounds();
    avPlayer = std::make_shared<ui::VideoView>(bounds);
    avPlayer->setName("welcomeVideo");
    avPlayer->setUserInteractionEnabled(false);
    avPlayer->setGravity(ui::VideoGravity::AspectFill);
    avPlayer->setMuted(true);
    avPlayer->setLoops(true);
    avPlayer->setFile(fileName);
    theMainView->addSubview(avPlayer);

    // 8-9. Playback starts now; the loop is the player's end-of-item rewind.
    avPlayer->play();
}

void welcomeViewController::close(View& /*sender*/)
{
    dismissViewController(true);
}

}
