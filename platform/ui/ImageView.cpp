#include "platform/ui/ImageView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

namespace nimbrel::ui {

std::string_view contentModeName(ContentMode mode)
{
    switch (mode) {
    case ContentMode::ScaleToFill:
        return "scaleToFill";
    case ContentMode::AspectFit:
        return "aspectFit";
    case ContentMode::AspectFill:
        return "aspectFill";
    case ContentMode::Center:
        return "center";
    }
    return "scaleToFill";
}

ImageView::ImageView(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::string path)
{
    m_image = std::move(path);
    changed();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    changed();
}

void ImageView::encodeProperties(nlohmann::json& properties) const
{
    View::encodeProperties(properties);
    properties["image"] = m_image.empty() ? nlohmann::json(nullptr) : nlohmann::json(m_image);
    properties["contentMode"] = contentModeName(m_contentMode);
}

platform::Result<bool> ImageView::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "image")
        return decodeInto(value, decodeString, [&](std::string image) { setImage(std::move(image)); });
    if (key == "contentMode") {
        auto decode = [](nlohmann::json const& item) {
            return decodeChoice<ContentMode>(item,
                { { "scaleToFill", ContentMode::ScaleToFill }, { "aspectFit", ContentMode::AspectFit },
                    { "aspectFill", ContentMode::AspectFill }, { "center", ContentMode::Center } });
        };
        return decodeInto(value, decode, [&](ContentMode mode) { setContentMode(mode); });
    }
    return View::decodeProperty(key, value);
}

}
