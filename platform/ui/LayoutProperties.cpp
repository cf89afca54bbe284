/*
 * Creates views from class names and sets their properties from JSON values. applyLayoutProperty
 * offers a key first to the properties shared by all views, then to the enabled flag of controls,
 * and last to the branch for the view's own class. The answer has three outcomes: a failure for a
 * value that is not acceptable, true when the property was set, and false when the key is unknown.
 * Most keys go through with(), which decodes the value before it calls the setter.
 */
#include "platform/ui/LayoutProperties.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ParticleView.h"
#include "platform/ui/PropertyCodec.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/View.h"
#include "platform/ui/VolumeView.h"
#include "platform/ui/WeatherView.h"
#include "platform/ui/WebView.h"

namespace nimbrel::ui {

using nlohmann::json;

// Compares the name with each class's own typeName, so it must match exactly, including case; a
// name outside the chain gives nullptr. A new class needs a branch here, and one in
// applyLayoutProperty if it has properties of its own, which ParticleView, for one, has not.
std::shared_ptr<View> makeViewOfClass(std::string_view className)
{
    if (className == View::typeName)
        return std::make_shared<View>();
    if (className == Button::typeName)
        return std::make_shared<Button>();
    if (className == Label::typeName)
        return std::make_shared<Label>();
    if (className == Slider::typeName)
        return std::make_shared<Slider>();
    if (className == SegmentedControl::typeName)
        return std::make_shared<SegmentedControl>();
    if (className == DatePicker::typeName)
        return std::make_shared<DatePicker>();
    if (className == ImageView::typeName)
        return std::make_shared<ImageView>();
    if (className == WebView::typeName)
        return std::make_shared<WebView>();
    if (className == ActivityIndicator::typeName)
        return std::make_shared<ActivityIndicator>();
    if (className == VolumeView::typeName)
        return std::make_shared<VolumeView>();
    if (className == VideoView::typeName)
        return std::make_shared<VideoView>();
    if (className == ParticleView::typeName)
        return std::make_shared<ParticleView>();
    if (className == WeatherView::typeName)
        return std::make_shared<WeatherView>();
    return nullptr;
}

namespace {

// Decodes with `decode` and hands the value to `set`; the result says whether the key was known.
template <typename Decode, typename Set> Result<bool> with(json const& value, Decode decode, Set set)
{
    // A value that cannot be decoded returns with the decoder's message before set runs, so the
    // view keeps its old property.
    auto decoded = decode(value);
    if (!decoded)
        return Result<bool>::failure(decoded.error());
    set(*decoded);
    return true;
}

// Turns a string into an enum value by walking the pairs in order; the first exact match wins. The
// list of names grows while they fail to match, so the error can quote all the choices, for
// example: expected one of "left", "center", "right". A value that is not a string matches nothing
// and gets the same error.
template <typename Enum>
Result<Enum> decodeChoice(json const& value, std::initializer_list<std::pair<std::string_view, Enum>> choices)
{
    std::string expected;
    for (auto const& [name, choice] : choices) {
        // The type is tested first because get<std::string>() throws on a JSON value of another
        // type.
        if (value.is_string() && value.get<std::string>() == name)
            return choice;
        expected += (expected.empty() ? "" : ", ") + std::string("\"") + std::string(name) + "\"";
    }
    return Result<Enum>::failure("expected one of " + expected);
}

// Splits an object such as {"normal": "Play", "selected": "Stop"} into one entry per control
// state, leaving the items undecoded because they may be text or colours. One unknown state name
// fails the whole map, so the caller sets no state from it.
Result<std::map<ControlState, json>> decodeStateMap(json const& value)
{
    using MapResult = Result<std::map<ControlState, json>>;
    if (!value.is_object())
        return MapResult::failure("expected an object of states (normal, selected, disabled)");
    std::map<ControlState, json> states;
    for (auto const& [key, item] : value.items()) {
        auto state = controlStateNamed(key);
        if (!state)
            return MapResult::failure("unknown button state '" + key + "'");
        states[*state] = item;
    }
    return states;
}

// Handles the keys that any view accepts. False is not an error here: it tells applyLayoutProperty
// to go on to the class's own properties.
Result<bool> applyViewProperty(View& view, std::string_view key, json const& value)
{
    if (key == "frame")
        return with(value, decodeRect, [&](Rect rect) { view.setFrame(rect); });
    if (key == "hidden")
        return with(value, decodeBool, [&](bool hidden) { view.setHidden(hidden); });
    if (key == "alpha")
        return with(value, decodeNumber, [&](double alpha) { view.setAlpha(alpha); });
    if (key == "backgroundColor")
        return with(value, decodeColor, [&](auto color) { view.setBackgroundColor(color); });
    if (key == "transform")
        return with(value, decodeTransform, [&](Transform transform) { view.setTransform(transform); });
    if (key == "cornerRadius")
        return with(value, decodeNumber, [&](double radius) { view.setCornerRadius(radius); });
    if (key == "borderWidth")
        return with(value, decodeNumber, [&](double width) { view.setBorderWidth(width); });
    if (key == "borderColor")
        return with(value, decodeColor, [&](auto color) { view.setBorderColor(color); });
    if (key == "clipsToBounds")
        return with(value, decodeBool, [&](bool clips) { view.setClipsToBounds(clips); });
    if (key == "tag")
        return with(value, decodeInteger, [&](int tag) { view.setTag(tag); });
    if (key == "userInteraction")
        return with(value, decodeBool, [&](bool enabled) { view.setUserInteractionEnabled(enabled); });
    return false;
}

// A singular key such as "title" sets one value without naming a state, while the plural "titles"
// gives a value per state. The layout loader walks a view's keys in the sorted order of nlohmann's
// json, so "title" comes before "titles", and a plural entry for the same state is set last.
Result<bool> applyButtonProperty(Button& button, std::string_view key, json const& value)
{
    if (key == "selected")
        return with(value, decodeBool, [&](bool selected) { button.setSelected(selected); });
    if (key == "title")
        return with(value, decodeString, [&](std::string title) { button.setTitle(std::move(title)); });
    if (key == "image")
        return with(value, decodeString, [&](std::string image) { button.setImage(std::move(image)); });
    if (key == "titleColor")
        return with(value, decodeColor, [&](auto color) { button.setTitleColor(color); });
    if (key == "font")
        return with(value, decodeFont, [&](Font font) { button.setFont(std::move(font)); });
    // The three plural keys share the state map; only colours need another decoder, as titles and
    // images are both strings.
    if (key == "titles" || key == "images" || key == "titleColors") {
        auto states = decodeStateMap(value);
        if (!states)
            return Result<bool>::failure(states.error());
        // Setters run while the items are being decoded, so a bad item returns a failure with the
        // states before it already set.
        for (auto const& [state, item] : *states) {
            if (key == "titleColors") {
                auto color = decodeColor(item);
                if (!color)
                    return Result<bool>::failure(color.error());
                button.setTitleColor(*color, state);
                continue;
            }
            auto text = decodeString(item);
            if (!text)
                return Result<bool>::failure(text.error());
            if (key == "titles")
                button.setTitle(*text, state);
            else
                button.setImage(*text, state);
        }
        return true;
    }
    return false;
}

Result<bool> applyLabelProperty(Label& label, std::string_view key, json const& value)
{
    if (key == "text")
        return with(value, decodeString, [&](std::string text) { label.setText(std::move(text)); });
    if (key == "font")
        return with(value, decodeFont, [&](Font font) { label.setFont(std::move(font)); });
    if (key == "textColor")
        return with(value, decodeColor, [&](auto color) { label.setTextColor(color); });
    if (key == "lines")
        return with(value, decodeInteger, [&](int lines) { label.setNumberOfLines(lines); });
    if (key == "alignment") {
        // with() calls its decoder with the value alone, so the lambda supplies the list of
        // choices.
        auto decode = [](json const& item) {
            return decodeChoice<TextAlignment>(item,
                { { "left", TextAlignment::Left }, { "center", TextAlignment::Center },
                    { "right", TextAlignment::Right } });
        };
        return with(value, decode, [&](TextAlignment alignment) { label.setAlignment(alignment); });
    }
    return false;
}

// "minimum" and "maximum" each move one end of the range and pass the other end on as it is or, if
// need be, raised. In sorted key order "maximum" comes first, then "minimum", then "value", so the
// number is set once both ends are in place.
Result<bool> applySliderProperty(Slider& slider, std::string_view key, json const& value)
{
    if (key == "value")
        return with(value, decodeNumber, [&](double number) { slider.setValue(number); });
    // Raises the upper end along with the lower one when needed, so the range never turns around:
    // with a maximum of 1, a minimum of 5 gives the range 5 to 5.
    if (key == "minimum")
        return with(value, decodeNumber,
            [&](double minimum) { slider.setRange(minimum, std::max(minimum, slider.maximumValue())); });
    if (key == "maximum")
        return with(value, decodeNumber, [&](double maximum) { slider.setRange(slider.minimumValue(), maximum); });
    if (key == "tint")
        return with(value, decodeColor, [&](auto color) { slider.setTintColor(color); });
    return false;
}

Result<bool> applySegmentedProperty(SegmentedControl& control, std::string_view key, json const& value)
{
    if (key == "itemValues")
        return with(value, decodeStrings, [&](auto values) { control.setItemValues(std::move(values)); });
    if (key == "itemLabels")
        return with(value, decodeStrings, [&](auto labels) { control.setItemLabels(std::move(labels)); });
    if (key == "labelFont")
        return with(value, decodeFont, [&](Font font) { control.setLabelFont(std::move(font)); });
    if (key == "tint")
        return with(value, decodeColor, [&](auto color) { control.setTintColor(color); });
    if (key == "textColor")
        return with(value, decodeColor, [&](auto color) { control.setTextColor(color); });
    // The index is checked against the items the control has at this moment, so they must be set
    // first. Sorted key order sees to that in a layout, as "itemLabels" and "itemValues" come
    // before "selectedIndex". With three items, 0 to 2 pass, while -1 and 3 fail.
    if (key == "selectedIndex") {
        auto index = decodeInteger(value);
        if (!index)
            return Result<bool>::failure(index.error());
        if (*index < 0 || *index >= static_cast<int>(control.numberOfItems()))
            return Result<bool>::failure("selectedIndex outside the items");
        control.setSelectedIndex(*index);
        return true;
    }
    return false;
}

Result<bool> applyDatePickerProperty(DatePicker& picker, std::string_view key, json const& value)
{
    if (key == "date")
        return with(value, decodeNumber, [&](double date) { picker.setDate(date); });
    if (key == "mode") {
        auto decode = [](json const& item) {
            return decodeChoice<DatePickerMode>(item,
                { { "time", DatePickerMode::Time }, { "date", DatePickerMode::Date },
                    { "dateAndTime", DatePickerMode::DateAndTime } });
        };
        return with(value, decode, [&](DatePickerMode mode) { picker.setMode(mode); });
    }
    if (key == "minuteInterval") {
        auto minutes = decodeInteger(value);
        // The order of the tests matters: a failed decode must not be dereferenced, and 0 must be
        // refused before the remainder, where it would divide by zero. 20 passes, as 60 % 20 is 0;
        // 25 leaves 10 and fails; 60 divides evenly but is stopped by the limit of 30.
        if (!minutes || *minutes < 1 || *minutes > 30 || 60 % *minutes != 0)
            return Result<bool>::failure("minuteInterval must be a divisor of 60 from 1 to 30");
        picker.setMinuteInterval(*minutes);
        return true;
    }
    if (key == "textColor")
        return with(value, decodeColor, [&](auto color) { picker.setTextColor(color); });
    return false;
}

Result<bool> applyImageViewProperty(ImageView& imageView, std::string_view key, json const& value)
{
    if (key == "image")
        return with(value, decodeString, [&](std::string image) { imageView.setImage(std::move(image)); });
    if (key == "contentMode") {
        auto decode = [](json const& item) {
            return decodeChoice<ContentMode>(item,
                { { "scaleToFill", ContentMode::ScaleToFill }, { "aspectFit", ContentMode::AspectFit },
                    { "aspectFill", ContentMode::AspectFill }, { "center", ContentMode::Center } });
        };
        return with(value, decode, [&](ContentMode mode) { imageView.setContentMode(mode); });
    }
    return false;
}

Result<bool> applyWebViewProperty(WebView& webView, std::string_view key, json const& value)
{
    // In sorted key order "url" comes after "opaque" and "scrollEnabled", so those settings are
    // made before loadRequest is called.
    if (key == "url")
        return with(value, decodeString, [&](std::string url) { webView.loadRequest(std::move(url)); });
    if (key == "opaque")
        return with(value, decodeBool, [&](bool opaque) { webView.setOpaque(opaque); });
    if (key == "scrollEnabled")
        return with(value, decodeBool, [&](bool enabled) { webView.setScrollEnabled(enabled); });
    return false;
}

Result<bool> applyActivityIndicatorProperty(ActivityIndicator& indicator, std::string_view key, json const& value)
{
    // The flag picks one of two calls, so false is an explicit stop, not a value that is ignored.
    if (key == "animating")
        return with(value, decodeBool, [&](bool on) { on ? indicator.startAnimating() : indicator.stopAnimating(); });
    if (key == "style") {
        auto decode = [](json const& item) {
            return decodeChoice<ActivityIndicatorStyle>(
                item, { { "bars", ActivityIndicatorStyle::Bars }, { "spinner", ActivityIndicatorStyle::Spinner } });
        };
        return with(value, decode, [&](ActivityIndicatorStyle style) { indicator.setStyle(style); });
    }
    if (key == "tint")
        return with(value, decodeColor, [&](auto color) { indicator.setTintColor(color); });
    if (key == "size")
        return with(value, decodeNumber, [&](double size) { indicator.setSize(size); });
    if (key == "hidesWhenStopped")
        return with(value, decodeBool, [&](bool hides) { indicator.setHidesWhenStopped(hides); });
    return false;
}

Result<bool> applyVideoViewProperty(VideoView& video, std::string_view key, json const& value)
{
    if (key == "file")
        return with(value, decodeString, [&](std::string file) { video.setFile(std::move(file)); });
    if (key == "gravity") {
        auto decode = [](json const& item) {
            return decodeChoice<VideoGravity>(item,
                { { "aspectFill", VideoGravity::AspectFill }, { "aspectFit", VideoGravity::AspectFit },
                    { "resize", VideoGravity::Resize } });
        };
        return with(value, decode, [&](VideoGravity gravity) { video.setGravity(gravity); });
    }
    // In sorted key order "playing" comes after "file", "gravity", "loops" and "muted", so the
    // other settings are made before play or pause is called.
    if (key == "playing")
        return with(value, decodeBool, [&](bool playing) { playing ? video.play() : video.pause(); });
    if (key == "loops")
        return with(value, decodeBool, [&](bool loops) { video.setLoops(loops); });
    if (key == "muted")
        return with(value, decodeBool, [&](bool muted) { video.setMuted(muted); });
    return false;
}

}

// Finds the view's class by dynamic_cast, and the first handler whose class matches gives the
// final answer, even when that is false. A class derived from another one in the chain must
// therefore be tested before its base, or its own keys would never be reached.
Result<bool> applyLayoutProperty(View& view, std::string_view key, json const& value)
{
    auto applied = applyViewProperty(view, key, value);
    // A failure or a true settles the key, and only false goes on. The failure is tested first
    // because *applied holds a value only on success.
    if (!applied || *applied)
        return applied;
    // The key is part of the condition, so a control's other keys pass on to the class branches
    // below.
    if (auto* control = dynamic_cast<Control*>(&view); control && key == "enabled")
        return with(value, decodeBool, [&](bool enabled) { control->setEnabled(enabled); });
    if (auto* button = dynamic_cast<Button*>(&view))
        return applyButtonProperty(*button, key, value);
    if (auto* label = dynamic_cast<Label*>(&view))
        return applyLabelProperty(*label, key, value);
    if (auto* slider = dynamic_cast<Slider*>(&view))
        return applySliderProperty(*slider, key, value);
    if (auto* segmented = dynamic_cast<SegmentedControl*>(&view))
        return applySegmentedProperty(*segmented, key, value);
    if (auto* picker = dynamic_cast<DatePicker*>(&view))
        return applyDatePickerProperty(*picker, key, value);
    if (auto* imageView = dynamic_cast<ImageView*>(&view))
        return applyImageViewProperty(*imageView, key, value);
    if (auto* webView = dynamic_cast<WebView*>(&view))
        return applyWebViewProperty(*webView, key, value);
    if (auto* indicator = dynamic_cast<ActivityIndicator*>(&view))
        return applyActivityIndicatorProperty(*indicator, key, value);
    // With a single property of its own, this class needs no handler; its other keys fall through
    // to the final false.
    if (auto* volume = dynamic_cast<VolumeView*>(&view); volume && key == "tint")
        return with(value, decodeColor, [&](auto color) { volume->setTintColor(color); });
    if (auto* video = dynamic_cast<VideoView*>(&view))
        return applyVideoViewProperty(*video, key, value);
    if (auto* weather = dynamic_cast<WeatherView*>(&view); weather && key == "animation") {
        auto decode = [](json const& item) {
            // The list has one entry, so any other value fails with "rainWithLightning" named as
            // the expected one.
            return decodeChoice<WeatherAnimation>(
                item, { { "rainWithLightning", WeatherAnimation::RainWithLightning } });
        };
        return with(value, decode, [&](WeatherAnimation animation) { weather->setAnimation(animation); });
    }
    return false;
}

}
