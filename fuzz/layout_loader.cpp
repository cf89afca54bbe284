// The layout loader: any text is a layout or an error naming the place, never a crash. The
// bindings offer a few optional outlets and actions, so bound layouts are reached too.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Slider.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static nimbrel::platform::ManualClock clock;
    static nimbrel::platform::RunLoop loop { clock };
    static nimbrel::ui::Application app { loop, NIMBREL_SOURCE_DIR "/tests/platform/ui/data" };

    std::shared_ptr<nimbrel::ui::Button> button;
    std::shared_ptr<nimbrel::ui::Slider> slider;
    std::shared_ptr<nimbrel::ui::Label> label;
    nimbrel::ui::LayoutBindings bindings;
    bindings.optionalOutlet("playButton", button);
    bindings.optionalOutlet("volumeSlider", slider);
    bindings.optionalOutlet("titleLabel", label);
    bindings.action("playButtonAction", [] {});
    bindings.action<nimbrel::ui::Slider>("volumeChanged", [](nimbrel::ui::Slider&) {});

    std::string_view const text(reinterpret_cast<char const*>(data), size);
    (void)nimbrel::ui::LayoutLoader::parse(text, "Fuzz.json", bindings);
    return 0;
}
