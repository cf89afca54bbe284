#include "platform/ui/WebView.h"

#include <nlohmann/json.hpp>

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

}
