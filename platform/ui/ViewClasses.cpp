/*
 * Turns a class name into a new view by searching a table built at compile time. Each row pairs a
 * class's typeName with a function that makes one. The lookup and the list of names read the same
 * table, so they cannot disagree.
 */
#include "platform/ui/ViewClasses.h"

#include <array>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ParticleView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/View.h"
#include "platform/ui/VolumeView.h"
#include "platform/ui/WeatherView.h"
#include "platform/ui/WebView.h"

namespace nimbrel::ui {

namespace {

struct ViewClass {
    std::string_view name;
    std::shared_ptr<View> (*make)();
};

// T needs a constant typeName and a constructor callable without arguments. The lambda captures
// nothing, so it converts to the plain function pointer that the row holds.
template <typename T> constexpr ViewClass entry()
{
    return { T::typeName, [] { return std::shared_ptr<View>(std::make_shared<T>()); } };
}

constexpr std::array viewClasses {
    entry<View>(),
    entry<Button>(),
    entry<Label>(),
    entry<Slider>(),
    entry<SegmentedControl>(),
    entry<DatePicker>(),
    entry<ImageView>(),
    entry<WebView>(),
    entry<ActivityIndicator>(),
    entry<VolumeView>(),
    entry<VideoView>(),
    entry<ParticleView>(),
    entry<WeatherView>(),
};

}

std::shared_ptr<View> makeViewOfClass(std::string_view className)
{
    for (auto const& viewClass : viewClasses) {
        if (viewClass.name == className)
            return viewClass.make();
    }
    return nullptr;
}

std::vector<std::string_view> viewClassNames()
{
    std::vector<std::string_view> names;
    for (auto const& viewClass : viewClasses)
        names.push_back(viewClass.name);
    return names;
}

}
