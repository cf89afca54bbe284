#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ModalPresentationStyle.h"
#include "platform/Result.h"

namespace nimbrel::ui {

class LayoutBindings;
class View;

// A named screen transition of a layout: presents a new controller of the destination's name.
struct SegueDescription {
    std::string identifier;
    std::string destination;
    ModalPresentationStyle style { ModalPresentationStyle::FullScreen };
    bool animated { true };
};

struct Layout {
    std::shared_ptr<View> root;
    std::vector<SegueDescription> segues;
};

// Reads a layout description (JSON, resources/layouts/*.json):
//
//   {"root": VIEW, "segues": [{"identifier": "volume", "destination": "MixerViewController",
//                              "style": "pageSheet", "animated": true}], "about": "free text"}
//   VIEW = {"class": "Button", "outlet": "playButton", "frame": [x, y, w, h], ...properties...,
//           "actions": [{"event": "touchUpInside", "action": "playButtonAction"},
//                       {"event": "touchUpInside", "segue": "volume"}, {"event": "tap", ...}],
//           "subviews": [VIEW, ...]}
//
// Properties are those of PROTOCOL.md by class (plus "title", "image" and "titleColor" for a
// button's normal state); "name" names a view without binding it; "tap" adds a tap recogniser.
// Every name is checked against the bindings: an unknown key, class, outlet, action, event or
// segue, an outlet the controller needs that the layout lacks, and a view or sender of the wrong
// class are errors that name the file, the place ("/root/subviews/2") and the culprit. Nothing is
// bound unless the whole layout is good.
class LayoutLoader {
public:
    static platform::Result<Layout> load(std::filesystem::path const& file, LayoutBindings const& bindings);
    // `fileName` only labels the messages.
    static platform::Result<Layout> parse(
        std::string_view text, std::string const& fileName, LayoutBindings const& bindings);
};

}
