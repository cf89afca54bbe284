#pragma once

#include <optional>
#include <string_view>

namespace nimbrel::ui {

// Full screen covers the presenting screen (which disappears once covered); a page sheet is a
// card over the dimmed presenting screen, which stays.
enum class ModalPresentationStyle { FullScreen, PageSheet };

std::string_view presentationStyleName(ModalPresentationStyle style);
std::optional<ModalPresentationStyle> presentationStyleNamed(std::string_view name);

}
