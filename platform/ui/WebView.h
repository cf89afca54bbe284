#pragma once

#include <string>

#include "platform/ui/View.h"

namespace nimbrel::ui {

// Shows a web page: a resource path ("www/summer.html") or an http(s) URL. Loading is the page's
// business and is not watched; every load request reloads, even of the same URL.
class WebView final : public View {
public:
    static constexpr std::string_view typeName = "WebView";
    using View::View;
    std::string_view className() const override { return typeName; }

    void loadRequest(std::string url);
    std::string const& url() const { return m_url; }
    int loadCount() const { return m_loadCount; }
    // Not opaque: the page's transparent areas show what lies behind the view.
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);

    static PropertyTable const& classProperties();
    PropertyTable const& propertyTable() const override { return classProperties(); }

private:
    std::string m_url;
    int m_loadCount { 0 };
    bool m_opaque { true };
    bool m_scrollEnabled { true };
};

}
