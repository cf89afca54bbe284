#pragma once

#include "platform/ui/View.h"

namespace nimbrel {

// `viewCornerRadius`, available on every view: the corner radius of the view's layer, read and
// written under that name (the drops are rounded through it).
inline double viewCornerRadius(ui::View const& view)
{
    return view.cornerRadius();
}

inline void setViewCornerRadius(ui::View& view, double radius)
{
    view.setCornerRadius(radius);
}

}
