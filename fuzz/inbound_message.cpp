// The page's inbound messages, through the hub's own entry point: any text is applied or
// answered with an error, never a crash. The screen is the gallery, so every view class that
// takes events is on it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "support/GalleryController.h"
#include "platform/ui/UiHub.h"

namespace {

struct Screen {
    nimbrel::platform::ManualClock clock;
    nimbrel::platform::RunLoop loop { clock };
    nimbrel::ui::Application app { loop, NIMBREL_SOURCE_DIR "/tests/platform/ui/data" };
    std::shared_ptr<nimbrel::ui::GalleryController> gallery;
    std::unique_ptr<nimbrel::ui::UiHub> hub;

    Screen()
    {
        auto started = nimbrel::ui::GalleryController::start(app, NIMBREL_SOURCE_DIR "/tests/e2e/gallery.json");
        if (!started)
            std::abort();
        gallery = started.value();
        hub = std::make_unique<nimbrel::ui::UiHub>(app);
        (void)hub->snapshot();
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Screen screen;
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    (void)screen.hub->handleMessage(text);
    // Time goes on between messages, so animations and timers the message started run too.
    screen.clock.advance(0.05);
    return 0;
}
