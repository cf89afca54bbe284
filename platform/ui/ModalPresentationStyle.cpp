/*
 * Maps the two modal presentation styles to the names "fullScreen" and "pageSheet" and back; names
 * match by exact case, and any other gives nullopt.
 */
#include "platform/ui/ModalPresentationStyle.h"

namespace nimbrel::ui {

std::string_view presentationStyleName(ModalPresentationStyle style)
{
    return style == ModalPresentationStyle::PageSheet ? "pageSheet" : "fullScreen";
}

std::optional<ModalPresentationStyle> presentationStyleNamed(std::string_view name)
{
    if (name == "fullScreen")
        return ModalPresentationStyle::FullScreen;
    if (name == "pageSheet")
        return ModalPresentationStyle::PageSheet;
    return std::nullopt;
}

}
