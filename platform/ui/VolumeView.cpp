#include "platform/ui/VolumeView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Application.h"
#include "platform/ui/PropertyCodec.h"

namespace nimbrel::ui {

double VolumeView::volume() const
{
    auto* application = Application::current();
    return application ? application->outputVolume() : 1.0;
}

void VolumeView::userSetVolume(double volume)
{
    if (auto* application = Application::current())
        application->setOutputVolume(volume, ChangeSource::User);
    changed();
    sendActions(ControlEvent::ValueChanged);
}

void VolumeView::setTintColor(std::optional<Color> color)
{
    m_tint = color;
    changed();
}

void VolumeView::encodeProperties(nlohmann::json& properties) const
{
    Control::encodeProperties(properties);
    properties["volume"] = volume();
    properties["tint"] = encodeColor(m_tint);
}

}
