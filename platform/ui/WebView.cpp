#include "platform/ui/WebView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/PropertyCodec.h"

namespace nimbrel::ui {

void WebView::loadRequest(std::string url)
{
    m_url = std::move(url);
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

void WebView::encodeProperties(nlohmann::json& properties) const
{
    View::encodeProperties(properties);
    properties["url"] = m_url.empty() ? nlohmann::json(nullptr) : nlohmann::json(m_url);
    properties["loadCount"] = m_loadCount;
    properties["opaque"] = m_opaque;
    properties["scrollEnabled"] = m_scrollEnabled;
}

platform::Result<bool> WebView::decodeProperty(std::string_view key, nlohmann::json const& value)
{
    if (key == "url")
        return decodeInto(value, decodeString, [&](std::string url) { loadRequest(std::move(url)); });
    if (key == "opaque")
        return decodeInto(value, decodeBool, [&](bool opaque) { setOpaque(opaque); });
    if (key == "scrollEnabled")
        return decodeInto(value, decodeBool, [&](bool enabled) { setScrollEnabled(enabled); });
    return View::decodeProperty(key, value);
}

}
