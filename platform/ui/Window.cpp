/*
 * Fixes the root view's frame at the application's screen size.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"

namespace nimbrel::ui {

Window::Window()
    : View(Rect { 0, 0, Application::screenWidth, Application::screenHeight })
{
}

}
