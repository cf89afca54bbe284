#pragma once

#include <filesystem>

namespace nimbrel::platform {
class Random;
class RunLoop;
class SettingsStore;
}

namespace nimbrel::ui {
class Application;
}

namespace nimbrel {

class AppDelegate;

// What a screen (and the effects it loads) may use, handed to it when it is made: the app's
// settings store, the storm engine's facade, the run loop with its clock, the random source of
// the app's draws, the resource directory, and the application's services (open an address,
// share, the device idiom, the screens that segues create). A screen keeps a copy and reaches for
// nothing else, so two apps with two contexts live side by side in one process (tests do).
//
// Everything it refers to outlives every screen made with it (the composition root owns them).
struct ScreenContext {
    AppDelegate& engine;
    platform::SettingsStore& store;
    platform::RunLoop& loop;
    platform::Random& random;
    ui::Application& application;
    std::filesystem::path resources;
};

}
