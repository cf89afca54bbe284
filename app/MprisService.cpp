// <utility> must come before any Asio header: Boost 1.74's Asio does not compile under g++ 12
// in C++20 mode otherwise.
#include <utility>

#include "app/MprisService.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <map>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>
#include <vector>

#include "app/MediaControls.h"
#include "platform/bus/SessionBus.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel {

namespace {

constexpr char const* rootInterface = "org.mpris.MediaPlayer2";
constexpr char const* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr char const* notSupported = "org.mpris.MediaPlayer2.Nimbrel.Error.NotSupported";

// These must match the names registered in exportObject, as the change signal finds the property
// by name.
char const* propertyName(MediaControls::Property property)
{
    switch (property) {
    case MediaControls::Property::PlaybackStatus:
        return "PlaybackStatus";
    case MediaControls::Property::Metadata:
        return "Metadata";
    case MediaControls::Property::Volume:
        return "Volume";
    }
    return "";
}

// Built afresh for each read: kind 3 gives the track /org/nimbrel/storm/3 titled Heavy Storm. The
// artwork key is left out, not sent empty, when the file is missing.
std::map<std::string, sdbus::Variant> metadataOf(MediaControls const& controls)
{
    std::map<std::string, sdbus::Variant> metadata;
    // Each storm kind is a "track" of its own, so a panel sees a change of storm as one.
    metadata["mpris:trackid"]
        = sdbus::Variant(sdbus::ObjectPath("/org/nimbrel/storm/" + std::to_string(controls.stormKind())));
    metadata["xesam:title"] = sdbus::Variant(controls.title());
    if (auto art = controls.artUrl(); !art.empty())
        metadata["mpris:artUrl"] = sdbus::Variant(std::move(art));
    return metadata;
}

}

void addMediaControlOptions(CLI::App& run, MediaControlOptions& options)
{
    // The leading ! makes this a negative flag in CLI11: giving it stores false, and without it
    // the default of true stays.
    run.add_flag("!--no-mpris", options.mpris,
        "Do not offer media controls (media keys, the desktop's media panel) on the session bus");
}

// Connects, takes a name, then exports the object; a failure returns early and the half-built
// service frees what it holds. The loop, delegate and store are kept by reference, so they must
// outlive the service.
platform::Result<std::unique_ptr<MprisService>> MprisService::start(Environment environment)
{
    std::unique_ptr<MprisService> service(new MprisService);
    service->m_loop = &environment.loop;
    auto bus = platform::SessionBus::connect(environment.io, environment.busAddress);
    if (!bus)
        return platform::Failure { "no session bus (" + bus.error() + ")" };
    service->m_bus = std::move(*bus);
    // A second running app offers its controls under a name of its own; why the usual name was
    // refused does not matter then.
    std::string const instanceName = std::string(busName) + ".instance" + std::to_string(::getpid());
    // Only a refusal of both names is a failure; process 4242 would fall back to
    // org.mpris.MediaPlayer2.nimbrel.instance4242.
    if (service->m_bus->requestName(busName))
        service->m_name = busName;
    else if (auto const instance = service->m_bus->requestName(instanceName))
        service->m_name = instanceName;
    else
        return platform::Failure { "the session bus refused the name " + instanceName + " (" + instance.error() + ")" };

    service->exportObject(environment);
    return service;
}

// Makes the controls first, then the object whose handlers call them. The handlers hold plain
// references to the controls, which stay valid because m_object is destroyed before m_controls.
void MprisService::exportObject(Environment const& environment)
{
    auto* self = this;
    m_controls = std::make_unique<MediaControls>(
        MediaControls::Environment { environment.delegate, environment.store, environment.resources },
        [self](MediaControls::Property property) {
            // m_controls exists before m_object, so a change in between has nowhere to go.
            if (!self->m_object)
                return;
            try {
                // Only the name is given: the bus library asks the property's getter for the
                // value, so MediaControls must update its state before it reports.
                self->m_object->emitPropertiesChangedSignal(playerInterface, { propertyName(property) });
            } catch (sdbus::Error const&) {
                // The bus has gone; the connection says so once in the log.
            }
            self->m_bus->wake();
        });
    m_object = sdbus::createObject(m_bus->connection(), objectPath);
    auto& object = *m_object;
    auto& controls = *m_controls;
    auto& loop = *m_loop;

    // A request runs at once on the main thread; the run loop is then woken so that the timers
    // it scheduled and the screens' end-of-turn updates follow without waiting.
    auto const action = [&controls, &loop](void (MediaControls::*what)()) {
        // The inner function outlives this call, so it copies the member pointer; controls and
        // loop refer to objects that live on.
        return [&controls, &loop, what] {
            (controls.*what)();
            loop.wake();
        };
    };

    // The application.
    auto quit = environment.quit;
    object.registerMethod("Raise").onInterface(rootInterface).implementedAs([] {});
    // The callback is copied into the handler because the environment it came from is gone once
    // start returns.
    object.registerMethod("Quit").onInterface(rootInterface).implementedAs([quit] {
        if (quit)
            quit();
    });
    object.registerProperty("CanQuit").onInterface(rootInterface).withGetter([canQuit = bool(quit)] {
        return canQuit;
    });
    object.registerProperty("CanRaise").onInterface(rootInterface).withGetter([] { return false; });
    object.registerProperty("HasTrackList").onInterface(rootInterface).withGetter([] { return false; });
    object.registerProperty("Identity").onInterface(rootInterface).withGetter([] { return std::string("Nimbrel"); });
    object.registerProperty("DesktopEntry").onInterface(rootInterface).withGetter([] {
        return std::string("nimbrel");
    });
    object.registerProperty("SupportedUriSchemes").onInterface(rootInterface).withGetter([] {
        return std::vector<std::string> {};
    });
    object.registerProperty("SupportedMimeTypes").onInterface(rootInterface).withGetter([] {
        return std::vector<std::string> {};
    });

    // The player.
    object.registerMethod("Play").onInterface(playerInterface).implementedAs(action(&MediaControls::play));
    // Pause and Stop do the same, as there is no paused state: a later Play or PlayPause starts
    // the storm anew.
    object.registerMethod("Pause").onInterface(playerInterface).implementedAs(action(&MediaControls::stop));
    object.registerMethod("Stop").onInterface(playerInterface).implementedAs(action(&MediaControls::stop));
    object.registerMethod("PlayPause").onInterface(playerInterface).implementedAs(action(&MediaControls::playPause));
    object.registerMethod("Next").onInterface(playerInterface).implementedAs(action(&MediaControls::next));
    object.registerMethod("Previous").onInterface(playerInterface).implementedAs(action(&MediaControls::previous));
    // A storm has no position to seek to and plays no files.
    object.registerMethod("Seek")
        .onInterface(playerInterface)
        .withInputParamNames("Offset")
        .implementedAs([](std::int64_t) {});
    // The parameter types set the D-Bus signature, so they stay even though the values are
    // ignored.
    object.registerMethod("SetPosition")
        .onInterface(playerInterface)
        .withInputParamNames("TrackId", "Position")
        .implementedAs([](sdbus::ObjectPath const&, std::int64_t) {});
    object.registerMethod("OpenUri")
        .onInterface(playerInterface)
        .withInputParamNames("Uri")
        .implementedAs([](std::string const&) {
            // The library turns this exception into an error reply to the caller.
            throw sdbus::Error(notSupported, "Nimbrel plays its own storms, not files or addresses");
        });
    object.registerSignal("Seeked").onInterface(playerInterface).withParameters<std::int64_t>("Position");

    object.registerProperty("PlaybackStatus").onInterface(playerInterface).withGetter([&controls] {
        return std::string(controls.isPlaying() ? "Playing" : "Stopped");
    });
    object.registerProperty("Metadata").onInterface(playerInterface).withGetter([&controls] {
        return metadataOf(controls);
    });
    // The setter sends no signal itself: the store write reaches the volume observer in
    // MediaControls, which reports a real change. Setting 1.4 stores 100 and reads back as 1.0.
    object.registerProperty("Volume")
        .onInterface(playerInterface)
        .withGetter([&controls] { return controls.volume(); })
        .withSetter([&controls, &loop](double const& volume) {
            controls.setVolume(volume);
            loop.wake();
        });
    // Minimum and maximum are both 1, so a written rate is accepted without effect.
    object.registerProperty("Rate")
        .onInterface(playerInterface)
        .withGetter([] { return 1.0; })
        .withSetter([](double const&) {});
    object.registerProperty("MinimumRate").onInterface(playerInterface).withGetter([] { return 1.0; });
    object.registerProperty("MaximumRate").onInterface(playerInterface).withGetter([] { return 1.0; });
    object.registerProperty("Position")
        .onInterface(playerInterface)
        .withGetter([] { return std::int64_t { 0 }; })
        .withUpdateBehavior(sdbus::Flags::EMITS_NO_SIGNAL);
    // Fixed at true because the requests can be made in either state: next and previous wrap
    // round, and play while playing does nothing.
    for (auto const* name : { "CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl" })
        object.registerProperty(name).onInterface(playerInterface).withGetter([] { return true; });
    object.registerProperty("CanSeek").onInterface(playerInterface).withGetter([] { return false; });
    // The registrations above take effect on the bus with this call, so it has to follow them all.
    object.finishRegistration();
    m_bus->wake();
}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them.
MprisService::~MprisService() = default;

std::unique_ptr<MprisService> startMediaControls(
    MediaControlOptions const& options, MprisService::Environment environment)
{
    if (!options.mpris)
        return nullptr;
    auto service = MprisService::start(std::move(environment));
    if (!service) {
        platform::log("Media controls off: " + service.error() + "; the app runs on without them");
        return nullptr;
    }
    platform::log("Media controls on the session bus as " + (*service)->name());
    // The name is logged before this line because moving empties the service pointer.
    return std::move(*service);
}

}
