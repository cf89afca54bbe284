/*
 * A plain placeholder screen: once its view has loaded, two centred labels are built in code and
 * added over a dark blue background.
 */
#include "app/LoadingViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace nimbrel {

namespace {

std::shared_ptr<ui::Label> centredLabel(std::string text, double top, double height, double fontSize, ui::Color colour)
{
    auto label = std::make_shared<ui::Label>();
    // The frame spans the screen width, so centring the text centres it on the screen.
    label->setFrame({ 0, top, ui::Application::screenWidth, height });
    label->setText(std::move(text));
    label->setFont(ui::Font::system(fontSize));
    label->setTextColor(colour);
    label->setAlignment(ui::TextAlignment::Center);
    return label;
}

}

LoadingViewController::LoadingViewController()
    : ViewController()
{
}

void LoadingViewController::viewDidLoad()
{
    auto& root = *view();
    root.setBackgroundColor(ui::Color::rgb(0.04, 0.06, 0.12));
    auto title = centredLabel("Nimbrel", 270, 48, 36, ui::Color::white());
    title->setName("appName");
    // Moving empties the pointer, so the name is set first.
    root.addSubview(std::move(title));
    // The title ends at 270 + 48 = 318, which leaves 12 above this line.
    auto loading = centredLabel("Loading\u2026", 330, 24, 16, ui::Color::rgb(0.7, 0.75, 0.85));
    loading->setName("loading");
    root.addSubview(std::move(loading));
}

}
