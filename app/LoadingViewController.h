#pragma once

#include "platform/ui/ViewController.h"

namespace nimbrel {

// The first screen while the app has no other: the app's name and "Loading…" on the night sky.
// Built in code, so it shows even without a layout folder.
class LoadingViewController final : public ui::ViewController {
public:
    LoadingViewController();
    void viewDidLoad() override;
};

}
