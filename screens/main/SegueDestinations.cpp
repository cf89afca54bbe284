// The screens the main screen's segues present, made by name.

#include "platform/ui/Application.h"
#include "screens/main/ViewController.h"
#include "screens/mixer/MixerViewController.h"
#include "screens/welcome/welcomeViewController.h"

namespace nimbrel {

// Hands over factories rather than screens: nothing is built here, and each call of a lambda makes
// a new controller. The name given is the key a controller is registered under.
void ViewController::registerSegueDestinations()
{
    auto& application = ui::Application::shared();
    application.registerController(
        std::string(MixerViewController::controllerName), [] { return std::make_shared<MixerViewController>(); });
    application.registerController("welcomeViewController", [] { return std::make_shared<welcomeViewController>(); });
}

}
