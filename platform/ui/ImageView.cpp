/*
 * Stores an image path and a content mode, both changed through setters that call changed(). The
 * property table reads the fields directly but writes through the setters, so a value decoded from
 * JSON takes the same path as one set by code.
 */
#include "platform/ui/ImageView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

// These names must match the ones decodeContentMode accepts, or a mode that was read could not be
// written back.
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
    // Reached only when mode holds none of the enumerators; falls back to the default mode's name.
    return "scaleToFill";
}

ImageView::ImageView(Rect frame)
    : View(frame)
{
    // Set in the constructor, so code that wants taps must switch interaction on afterwards.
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

PropertyTable const& ImageView::classProperties()
{
    using P = PropertyOf<ImageView>;
    auto decodeContentMode = [](nlohmann::json const& item) {
        return decodeChoice<ContentMode>(item,
            { { "scaleToFill", ContentMode::ScaleToFill }, { "aspectFit", ContentMode::AspectFit },
                { "aspectFill", ContentMode::AspectFill }, { "center", ContentMode::Center } });
    };
    static PropertyTable const table(&View::classProperties(),
        {
            P::readWrite(
                "image",
                [](ImageView const& view) {
                    // The empty path that stands for no image reads as null.
                    return view.m_image.empty() ? nlohmann::json(nullptr) : nlohmann::json(view.m_image);
                },
                decodeString, [](ImageView& view, std::string image) { view.setImage(std::move(image)); }),
            P::readWrite(
                "contentMode", [](ImageView const& view) { return contentModeName(view.m_contentMode); },
                decodeContentMode, [](ImageView& view, ContentMode mode) { view.setContentMode(mode); }),
        });
    return table;
}

}
