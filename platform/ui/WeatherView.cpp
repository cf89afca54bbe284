#include "platform/ui/WeatherView.h"

#include <nlohmann/json.hpp>

namespace nimbrel::ui {

WeatherView::WeatherView(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void WeatherView::setAnimation(WeatherAnimation animation)
{
    m_animation = animation;
    changed();
}

void WeatherView::encodeProperties(nlohmann::json& properties) const
{
    View::encodeProperties(properties);
    properties["animation"] = m_animation == WeatherAnimation::RainWithLightning ? nlohmann::json("rainWithLightning")
                                                                                 : nlohmann::json(nullptr);
}

}
