#include "platform/ui/ImageView.h"

#include <nlohmann/json.hpp>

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

}
