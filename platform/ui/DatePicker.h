#pragma once

#include <optional>

#include "platform/ui/ChangeSource.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"

namespace nimbrel::ui {

enum class DatePickerMode { Time, Date, DateAndTime };

std::string_view datePickerModeName(DatePickerMode mode);

// Picks an instant. The date is seconds since 1970 (UTC), unset until code or the user sets it
// (the page then shows the present time). In time mode the page changes hours and minutes of
// the day it shows, in the browser's time zone. A date picked by the user sends ValueChanged.
class DatePicker final : public Control {
public:
    static constexpr std::string_view typeName = "DatePicker";
    using Control::Control;
    std::string_view className() const override { return typeName; }
    std::vector<ControlEvent> supportedEvents() const override { return { ControlEvent::ValueChanged }; }

    std::optional<double> date() const { return m_date; }
    void setDate(double secondsSince1970, ChangeSource source = ChangeSource::Code);
    DatePickerMode mode() const { return m_mode; }
    void setMode(DatePickerMode mode);
    int minuteInterval() const { return m_minuteInterval; }
    // 1 to 30 and a divisor of 60; other values are ignored.
    void setMinuteInterval(int minutes);
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(std::optional<Color> color);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }
    bool takesUserEvent(UserEventKind kind) const override;
    platform::Status applyUserEvent(UserEvent const& event) override;

private:
    std::optional<double> m_date;
    DatePickerMode m_mode { DatePickerMode::DateAndTime };
    int m_minuteInterval { 1 };
    std::optional<Color> m_textColor;
};

}
