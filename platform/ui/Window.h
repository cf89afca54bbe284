#pragma once

#include "platform/ui/View.h"

namespace nimbrel::ui {

// The root of the presented view tree: the 375 x 667-point screen the pages draw. Presented
// screens are its subviews, the first one at the back.
class Window final : public View {
public:
    static constexpr std::string_view typeName = "Window";
    Window();
    std::string_view className() const override { return typeName; }
};

}
