#include "platform/ui/WeatherView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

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

platform::Result<bool> WeatherView::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "animation") {
        auto decode = [](nlohmann::json const& item) {
            return decodeChoice<WeatherAnimation>(
                item, { { "rainWithLightning", WeatherAnimation::RainWithLightning } });
        };
        return decodeInto(value, decode, [&](WeatherAnimation animation) { setAnimation(animation); });
    }
    return View::decodeProperty(key, value);
}

}
