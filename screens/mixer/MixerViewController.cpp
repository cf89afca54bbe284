/*
 * Builds one labelled slider per mixer level and stores each movement at once under that row's
 * settings key. Loading fills the row list first, then creates the controls; slider changes and
 * the reset both work from that list. Levels reach the engine indirectly, through a rewrite of the
 * rain volume, and the store is synchronized when the screen goes away.
 */
#include "screens/mixer/MixerViewController.h"

#include <string>

#include "app/AppDelegate.h"
#include "engine/Recordings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/Slider.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

namespace keys = settings::keys;
using ui::Color;
using ui::ControlEvent;
using ui::Font;
using ui::Rect;

namespace {

constexpr float fullLevel = 1.0f;
constexpr double rowHeight = 44;
constexpr double labelWidth = 118;
constexpr double sideMargin = 16;
// The selected segment's night blue, so that the filled track reads against the dark card.
Color const accent = Color::rgb(0.561, 0.722, 1.0);

}

MixerViewController::MixerViewController(ScreenContext context)
    : ui::ViewController(std::string(layoutName))
    , m_context(std::move(context))
{
}

void MixerViewController::bind(ui::LayoutBindings& bindings)
{
    bindings.outlet("levelRows", levelRows);
    bindings.outlet("resetButton", resetButton);
    bindings.action("resetLevels:", [this] { resetLevels(); });
    bindings.action("close:", [this] { close(); });
}

void MixerViewController::viewDidLoad()
{
    // Recordings without a level key get no row. Sliders stay null until the loop below, so a
    // reset needs this method to have finished.
    for (auto const& recording : recordings::all)
        if (recording.levelKey)
            m_rows.push_back(Row { recording.label, *recording.levelKey, nullptr });
    m_rows.push_back(Row { "Thunder", keys::thunderLevel, nullptr });

    double const width = levelRows->modelFrame().width;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        auto& row = m_rows[i];
        double const y = static_cast<double>(i) * rowHeight;
        auto label = std::make_shared<ui::Label>(Rect { sideMargin, y, labelWidth, rowHeight });
        label->setText(std::string(row.label));
        label->setFont(Font::named("HelveticaNeue", 15));
        label->setTextColor(Color::rgb(1, 1, 1, 0.92));
        levelRows->addSubview(std::move(label));

        // With a width of 375 the slider starts at 16 + 118 + 8 = 142 and is 375 - 142 - 16 = 217
        // wide.
        double const sliderX = sideMargin + labelWidth + 8;
        row.slider = std::make_shared<ui::Slider>(Rect { sliderX, y, width - sliderX - sideMargin, rowHeight });
        row.slider->setName(std::string(row.key.name));
        row.slider->setRange(0, 1);
        row.slider->setTintColor(accent);
        row.slider->setValue(settings::readLevel(store(), row.key));
        row.slider->setAccessibilityLabel(std::string(row.label) + " level");
        // The action holds the row's index, which levelChanged looks up again at each change, so
        // row order must stay as built here.
        row.slider->addAction(ControlEvent::ValueChanged, [this, i](ui::View&) { levelChanged(i); });
        levelRows->addSubview(row.slider);
    }
}

void MixerViewController::levelChanged(std::size_t row)
{
    auto const& changed = m_rows.at(row);
    settings::write(store(), changed.key, static_cast<float>(changed.slider->value()));
    // The thunder level is only stored; a change to it does not rewrite the rain volume.
    if (changed.key != keys::thunderLevel.name)
        applyLevels();
}

void MixerViewController::resetLevels()
{
    for (auto const& row : m_rows) {
        settings::write(store(), row.key, fullLevel);
        row.slider->setValue(fullLevel);
    }
    // Applied once after the loop, so the engine finds every level already at full.
    applyLevels();
}

void MixerViewController::applyLevels()
{
    auto& settingsStore = store();
    // The value stays the same; the write itself is what makes the engine read the levels again.
    settings::write(settingsStore, keys::rainVolume, settings::read(settingsStore, keys::rainVolume));
}

void MixerViewController::close()
{
    dismissViewController(true);
}

void MixerViewController::viewWillDisappear(bool animated)
{
    store().synchronize();
    ui::ViewController::viewWillDisappear(animated);
}

}
