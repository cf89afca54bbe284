#pragma once

#include <memory>

namespace nimbrel::ui {
class View;
}

namespace nimbrel {

// Everything on the main screen that comes and goes enters with the same springy pop and leaves
// with the same quick shrink; every part of the screen uses these.

// popImage:dontHide:closeDelay:animationDelay: shows the view as a dot that springs to full size
// after `animationDelay`; then, unless `dontHide`, shrinks it away `closeDelay` later and hides it.
void popImage(std::shared_ptr<ui::View> view, bool dontHide, double closeDelay, double animationDelay);
// Shrinks the view away after `closeDelay` and hides it; with `dontHide`, changes nothing.
void closeView(std::shared_ptr<ui::View> view, bool dontHide, double closeDelay);
// Opens the pop-over (backdrop at once, panel springs in) or closes it (panel shrinks away,
// backdrop hidden at once).
void togglePopover(std::shared_ptr<ui::View> const& backdrop, std::shared_ptr<ui::View> const& panel);

}
