/*
 * Reads and sets the output volume through the current Application, so the view keeps no level of
 * its own, only a tint. A user's move is range-checked in applyUserEvent and then goes through
 * userSetVolume, which tells the application before it notifies listeners.
 */
#include "platform/ui/VolumeView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Application.h"
#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

double VolumeView::volume() const
{
    auto* application = Application::current();
    return application ? application->outputVolume() : 1.0;
}

void VolumeView::userSetVolume(double volume)
{
    // Handlers of ValueChanged run after the new volume has been handed over. Without an
    // application the value is dropped, yet the action is still sent.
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

PropertyTable const& VolumeView::classProperties()
{
    using P = PropertyOf<VolumeView>;
    static PropertyTable const table(&Control::classProperties(),
        {
            P::readOnly("volume", [](VolumeView const& view) { return view.volume(); }),
            P::readWrite(
                "tint", [](VolumeView const& view) { return encodeColor(view.m_tint); }, decodeColor,
                [](VolumeView& view, auto color) { view.setTintColor(color); }),
        });
    return table;
}

bool VolumeView::takesUserEvent(UserEventKind kind) const
{
    // Tracking events are accepted here, but applyUserEvent leaves handling them to Control.
    return kind == UserEventKind::ValueChanged || isTrackingEvent(kind) || Control::takesUserEvent(kind);
}

platform::Status VolumeView::applyUserEvent(UserEvent const& event)
{
    if (event.kind != UserEventKind::ValueChanged)
        return Control::applyUserEvent(event);
    // Both ends are allowed: 0 and 1 pass, while 1.2 fails before the volume changes or an action
    // is sent.
    if (event.value < 0 || event.value > 1)
        return platform::Status::failure("volume " + std::string(event.valueText) + " outside 0 to 1");
    userSetVolume(event.value);
    return platform::Done {};
}

}
