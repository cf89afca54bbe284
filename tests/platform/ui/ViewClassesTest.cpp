#include "platform/ui/ViewClasses.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

}
}
