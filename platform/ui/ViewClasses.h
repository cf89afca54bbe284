#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace nimbrel::ui {

class View;

// The one list of view classes a layout may name, by the name the protocol gives them. A class
// speaks for itself (its property table, takesUserEvent, applyUserEvent); a new one needs its
// line here, its page module (platform/web/page/views/) and its paragraph in PROTOCOL.md.
//
// A new view of the named class ("Button", "Label", ...); null for an unknown name.
std::shared_ptr<View> makeViewOfClass(std::string_view className);
// Every name makeViewOfClass knows, in the list's order.
std::vector<std::string_view> viewClassNames();

}
