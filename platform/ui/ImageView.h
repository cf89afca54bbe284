#pragma once

#include <string>

#include "platform/ui/View.h"

namespace nimbrel::ui {

enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

std::string_view contentModeName(ContentMode mode);

// Shows an image resource. Ignores touches unless user interaction is switched on (a tap
// recogniser on an image view needs that).
class ImageView final : public View {
public:
    static constexpr std::string_view typeName = "ImageView";
    explicit ImageView(Rect frame = {});
    std::string_view className() const override { return typeName; }

    // A resource path ("images/timer.png"); empty for none.
    std::string const& image() const { return m_image; }
    void setImage(std::string path);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }

private:
    std::string m_image;
    ContentMode m_contentMode { ContentMode::ScaleToFill };
};

}
