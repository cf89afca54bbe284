#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "app/ScreenContext.h"
#include "platform/ui/ViewController.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::ui {
class Button;
class Slider;
class View;
}

namespace nimbrel::platform {
class SettingsStore;
}

namespace nimbrel {

// The mixer: one level slider per looping recording (labelled by what it plays) and one for
// thunder, presented by the main screen's "volume" segue. A level moved is heard at once: the
// screen rewrites "rainVolume" with its present value, and the engine's observer of that key
// applies every level. The thunder level scales the claps that start from then on. "Reset levels"
// puts every level back to full. Levels are written through when the screen closes.
// Main thread only.
class MixerViewController final : public ui::ViewController {
public:
    static constexpr std::string_view layoutName = "mixer";
    static constexpr std::string_view controllerName = "MixerViewController";

    explicit MixerViewController(ScreenContext context);

    void bind(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void levelChanged(std::size_t row);
    void resetLevels();
    void close();

    // Outlets, as the layout names them.
    std::shared_ptr<ui::View> levelRows;
    std::shared_ptr<ui::Button> resetButton;

    // One per row, in the rows' order: the looping recordings, then thunder.
    struct Row {
        std::string_view label;
        settings::Key<float> key;
        std::shared_ptr<ui::Slider> slider;
    };
    std::vector<Row> const& rows() const { return m_rows; }

private:
    platform::SettingsStore& store() const { return m_context.store; }
    // The engine applies levels when it sees the rain volume written: write it unchanged.
    void applyLevels();

    ScreenContext m_context;
    std::vector<Row> m_rows;
};

}
