#include "platform/ui/ViewClasses.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace nimbrel::ui {
namespace {

std::string readSource(std::string const& relative)
{
    std::ifstream file(std::string(NIMBREL_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ViewClassesTest, EveryNameMakesAViewOfThatClass)
{
    for (auto name : viewClassNames()) {
        auto view = makeViewOfClass(name);
        ASSERT_TRUE(view) << name;
        EXPECT_EQ(view->className(), name);
    }
    EXPECT_FALSE(makeViewOfClass("Window")) << "layouts never make windows";
    EXPECT_FALSE(makeViewOfClass("button"));
    EXPECT_FALSE(makeViewOfClass(""));
}

// A property's entry both sends and sets it, so the two must agree on the value's form: a view
// set up as a layout would set it sends a property set that, handed to a fresh view of its
// class, is taken whole and sent again unchanged. Null means "none" and is never set.
TEST(ViewClassesTest, WhatAViewSendsSetsTheSameViewAgain)
{
    // Values other than each class's defaults, by property name; a class takes the ones it has.
    auto const layout = nlohmann::json::parse(R"({
        "accessibilityLabel": "Rain", "alignment": "center", "alpha": 0.5, "animating": true,
        "animation": "rainWithLightning", "backgroundColor": "#10203040", "borderColor": [0.5, 0.25, 1],
        "borderWidth": 2, "clipsToBounds": true, "contentMode": "aspectFill", "cornerRadius": 4,
        "date": 3600, "enabled": false, "file": "videos/rain.mp4", "font": {"family": "Avenir", "size": 13},
        "frame": [1, 2, 30, 40], "gravity": "resize", "hidden": true, "hidesWhenStopped": false,
        "image": "images/storm.png", "images": {"selected": "images/stop.png"},
        "itemLabels": ["Short", "Long"], "itemValues": ["short", "long"], "labelFont": {"size": 11},
        "lines": 2, "loops": false, "maximum": 8, "minimum": 2, "minuteInterval": 15, "mode": "date",
        "muted": true, "opaque": false, "playing": true, "scrollEnabled": false, "selected": true,
        "selectedIndex": 1, "size": 24, "style": "bars", "tag": 7, "text": "Thunder", "textColor": "#FFFFFF",
        "tint": "#00FF00", "titleColors": {"disabled": "#808080"}, "titles": {"normal": "Play", "selected": "Stop"},
        "accessibilityLabels": {"selected": "Stop"}, "transform": [2, 0.5], "url": "about:blank",
        "userInteraction": false, "value": 5
    })");
    for (auto name : viewClassNames()) {
        auto const sender = makeViewOfClass(name);
        for (auto const& [key, value] : layout.items()) {
            auto const set = sender->decodeProperty(key, value);
            ASSERT_TRUE(set) << name << "." << key << ": " << set.error();
        }
        nlohmann::json sent;
        sender->encodeProperties(sent);

        auto const receiver = makeViewOfClass(name);
        for (auto const& [key, value] : sent.items()) {
            if (value.is_null())
                continue;
            auto const set = receiver->decodeProperty(key, value);
            ASSERT_TRUE(set) << name << " refuses the " << key << " it sent: " << set.error();
        }
        nlohmann::json again;
        receiver->encodeProperties(again);
        for (auto const& [key, value] : sent.items())
            EXPECT_EQ(again[key], value) << name << "." << key;
    }
}

// A class is its C++ files, its page module and its protocol paragraph: the app's list, the page's
// modules and the protocol's paragraphs name the same classes (the window is the app's, never a
// layout's, but the page draws it too).
TEST(ViewClassesTest, ThePageAndTheProtocolKnowEveryClass)
{
    std::set<std::string> appClasses { std::string(Window::typeName) };
    for (auto name : viewClassNames())
        appClasses.emplace(name);

    std::set<std::string> pageModules;
    auto const index = readSource("platform/web/page/views/index.js");
    std::regex const importLine(R"(import '\./(\w+)\.js';)");
    for (std::sregex_iterator it(index.begin(), index.end(), importLine), end; it != end; ++it)
        pageModules.insert((*it)[1]);
    EXPECT_EQ(pageModules, appClasses) << "platform/web/page/views/index.js imports one module per class";

    auto const protocol = readSource("platform/ui/PROTOCOL.md");
    for (auto const& name : appClasses) {
        auto const module = readSource("platform/web/page/views/" + name + ".js");
        EXPECT_NE(module.find("registerViewClass('" + name + "'"), std::string::npos)
            << name << ".js registers " << name;
        bool const hasParagraph = protocol.find("**`" + name + "`") != std::string::npos
            || protocol.find("`" + name + "`**") != std::string::npos;
        EXPECT_TRUE(hasParagraph) << "PROTOCOL.md has a paragraph for " << name;
    }
}

// Each property a class sends is named in the protocol where that class is described, and each
// property a page module reads is one its class sends: a property renamed or added in one place
// and not the others shows here rather than as a view the page silently draws wrong.
TEST(ViewClassesTest, ThePageAndTheProtocolNameThePropertiesTheAppSends)
{
    auto const protocol = readSource("platform/ui/PROTOCOL.md");
    // The text from a heading or bold name to the next blank line.
    auto section = [&](std::string const& start) {
        auto const from = protocol.find(start);
        if (from == std::string::npos)
            return std::string();
        auto const to = protocol.find("\n\n", from);
        return protocol.substr(from, to == std::string::npos ? std::string::npos : to - from);
    };
    auto sentBy = [](View const& view) {
        std::set<std::string> keys;
        for (auto name : view.propertyTable().sentNames())
            keys.insert(std::string(name));
        return keys;
    };
    auto const everyClass = sentBy(View());
    auto const everyClassSection = section("### Every class");
    for (auto const& key : everyClass)
        EXPECT_NE(everyClassSection.find("`" + key + "`"), std::string::npos) << "every class sends " << key;

    std::map<std::string, std::set<std::string>> sent;
    std::optional<std::set<std::string>> everyControl; // what all controls send
    for (auto name : viewClassNames()) {
        auto const view = makeViewOfClass(name);
        sent[std::string(name)] = sentBy(*view);
        if (!dynamic_cast<Control const*>(view.get()))
            continue;
        std::set<std::string> common;
        auto const& keys = sent[std::string(name)];
        if (!everyControl)
            common = keys;
        else
            std::set_intersection(everyControl->begin(), everyControl->end(), keys.begin(), keys.end(),
                std::inserter(common, common.end()));
        everyControl = common;
    }
    ASSERT_TRUE(everyControl);
    auto const controlsSection = section("**Controls**");
    for (auto const& key : *everyControl) {
        if (!everyClass.contains(key)) {
            EXPECT_NE(controlsSection.find("`" + key + "`"), std::string::npos) << "every control sends " << key;
        }
    }

    std::regex const propertyRead(R"(props\??\.(\w+))");
    for (auto const& [name, keys] : sent) {
        auto const paragraph = section("**`" + name + "`**");
        for (auto const& key : keys) {
            if (!everyClass.contains(key) && !everyControl->contains(key)) {
                EXPECT_NE(paragraph.find("`" + key + "`"), std::string::npos)
                    << "PROTOCOL.md's paragraph on " << name << " names " << key;
            }
        }
        auto const module = readSource("platform/web/page/views/" + name + ".js");
        for (std::sregex_iterator it(module.begin(), module.end(), propertyRead), end; it != end; ++it)
            EXPECT_TRUE(keys.contains((*it)[1]))
                << name << ".js reads " << (*it)[1] << ", which " << name << " does not send";
    }
}

}
}
