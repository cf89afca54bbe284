/*
 * Holds which weather animation to show and publishes it as the "animation" property, whose writes
 * go through setAnimation and so mark the view as changed just as a direct call does.
 */
#include "platform/ui/WeatherView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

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

PropertyTable const& WeatherView::classProperties()
{
    using P = PropertyOf<WeatherView>;
    // RainWithLightning is the one choice with a text name; None has none and is written out as
    // null by the getter below.
    auto decodeAnimation = [](nlohmann::json const& item) {
        return decodeChoice<WeatherAnimation>(item, { { "rainWithLightning", WeatherAnimation::RainWithLightning } });
    };
    // Built on the first call and shared by every instance, on top of View's own properties.
    static PropertyTable const table(&View::classProperties(),
        {
            P::readWrite(
                "animation",
                [](WeatherView const& view) {
                    return view.m_animation == WeatherAnimation::RainWithLightning ? nlohmann::json("rainWithLightning")
                                                                                   : nlohmann::json(nullptr);
                },
                decodeAnimation, [](WeatherView& view, WeatherAnimation animation) { view.setAnimation(animation); }),
        });
    return table;
}

}
