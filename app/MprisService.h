#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/Result.h"

namespace CLI {
class App;
}
namespace boost::asio {
class io_context;
}
namespace nimbrel::platform {
class RunLoop;
class SessionBus;
class SettingsStore;
}
namespace sdbus {
class IObject;
}

namespace nimbrel {

class AppDelegate;
class MediaControls;

// Whether `nimbrel run` offers its media controls on the session bus.
struct MediaControlOptions {
    bool mpris { true };
};

// Adds --no-mpris to `run`.
void addMediaControlOptions(CLI::App& run, MediaControlOptions& options);

// The app's media controls on the session bus, as the desktop's media keys, lock screen and
// media panels expect them (the MPRIS interfaces org.mpris.MediaPlayer2 and its .Player at
// /org/mpris/MediaPlayer2). Requests are handled on the main thread as the bus delivers them;
// property changes go out as PropertiesChanged signals.
class MprisService {
public:
    static constexpr char const* busName = "org.mpris.MediaPlayer2.nimbrel";
    static constexpr char const* objectPath = "/org/mpris/MediaPlayer2";

    struct Environment {
        boost::asio::io_context& io;
        platform::RunLoop& loop;
        AppDelegate& delegate;
        platform::SettingsStore& store;
        std::filesystem::path resources;
        // Empty: the user's session bus.
        std::string busAddress {};
        // What Quit does; without one the app cannot be quit from the bus.
        std::function<void()> quit {};
    };

    // Connects and takes the bus name (or, when another instance holds it, the name with
    // ".instance<pid>" as the MPRIS convention has it). A one-line failure when there is no
    // session bus or it refuses.
    static platform::Result<std::unique_ptr<MprisService>> start(Environment environment);
    ~MprisService();
    MprisService(MprisService const&) = delete;
    MprisService& operator=(MprisService const&) = delete;

    // The bus name taken.
    std::string const& name() const { return m_name; }

private:
    MprisService() = default;
    void exportObject(Environment const& environment);

    platform::RunLoop* m_loop { nullptr };
    std::string m_name;
    // Declared so that the object goes before the controls it calls, and both before the bus.
    std::unique_ptr<platform::SessionBus> m_bus;
    std::unique_ptr<MediaControls> m_controls;
    std::unique_ptr<sdbus::IObject> m_object;
};

// For `nimbrel run`: starts the service unless turned off; without a session bus one line is
// logged and the app runs on without it (empty result).
std::unique_ptr<MprisService> startMediaControls(
    MediaControlOptions const& options, MprisService::Environment environment);

}
