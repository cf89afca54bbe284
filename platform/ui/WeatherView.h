#pragma once

#include "platform/ui/View.h"

namespace nimbrel::ui {

enum class WeatherAnimation { None, RainWithLightning };

// A ready-made weather animation drawn by the page: rain streaks over a dark sky with an
// occasional lightning flash.
class WeatherView final : public View {
public:
    static constexpr std::string_view typeName = "WeatherView";
    explicit WeatherView(Rect frame = {});
    std::string_view className() const override { return typeName; }

    WeatherAnimation animation() const { return m_animation; }
    void setAnimation(WeatherAnimation animation);
    void showRainWithLightning() { setAnimation(WeatherAnimation::RainWithLightning); }

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }

private:
    WeatherAnimation m_animation { WeatherAnimation::None };
};

}
