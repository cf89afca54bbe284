/*
 * Keeps the address to show, a count of load requests and two display flags, and publishes them as
 * properties. Property writes use the same setters as direct calls, so writing "url" also counts
 * as a load request.
 */
#include "platform/ui/WebView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

void WebView::loadRequest(std::string url)
{
    m_url = std::move(url);
    // The count rises even when the URL stays the same, which is what tells a repeated request
    // apart from no request.
    ++m_loadCount;
    changed();
}

void WebView::setOpaque(bool opaque)
{
    m_opaque = opaque;
    changed();
}

void WebView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    changed();
}

PropertyTable const& WebView::classProperties()
{
    using P = PropertyOf<WebView>;
    static PropertyTable const table(&View::classProperties(),
        {
            P::readWrite(
                "url",
                [](WebView const& view) {
                    // Before the first load the URL is empty and is published as null.
                    return view.m_url.empty() ? nlohmann::json(nullptr) : nlohmann::json(view.m_url);
                },
                decodeString, [](WebView& view, std::string url) { view.loadRequest(std::move(url)); }),
            P::readOnly("loadCount", [](WebView const& view) { return view.m_loadCount; }),
            P::readWrite(
                "opaque", [](WebView const& view) { return view.m_opaque; }, decodeBool,
                [](WebView& view, bool opaque) { view.setOpaque(opaque); }),
            P::readWrite(
                "scrollEnabled", [](WebView const& view) { return view.m_scrollEnabled; }, decodeBool,
                [](WebView& view, bool enabled) { view.setScrollEnabled(enabled); }),
        });
    return table;
}

}
