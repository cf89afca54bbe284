// The desktop's media controls and the main screen together: the rain volume set on the bus
// reaches the screen's slider, so that every page shows the volume the storm is played at.

// <utility> before any Asio header (Boost 1.74 with g++ 12 in C++20 mode).
#include <utility>

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/MprisClient.h"
#include "app/MprisService.h"
#include "app/PrivateBus.h"
#include "platform/bus/SessionBus.h"
#include "platform/runloop/MainLoopDriver.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiHub.h"
#include "screens/main/MainScreenFixture.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::testing {
namespace {

namespace keys = settings::keys;
using nlohmann::json;

class MediaControlsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        ASSERT_TRUE(app.runtime);
        auto started = MprisService::start({ .io = app.io,
            .loop = app.runtime->loop(),
            .delegate = app.delegate(),
            .store = app.store(),
            .resources = app.runtime->resources(),
            .busAddress = bus.address() });
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        auto connected = platform::SessionBus::connect(app.io, bus.address());
        ASSERT_TRUE(connected) << connected.error();
        client = std::move(*connected);
        proxy = sdbus::createProxy(client->connection(), MprisService::busName, MprisService::objectPath);
        proxy->finishRegistration();
        hub = std::make_unique<ui::UiHub>(app.application());
        // A page open all along, keeping the slider's value from every commit it gets.
        openPage = hub->subscribe([this](ui::UiHub::CommitText const& text) {
            auto const commit = json::parse(*text);
            for (auto const& change : commit["changed"])
                if (change["id"] == sliderId() && change["props"].contains("value"))
                    openPageSlider = change["props"]["value"].get<double>();
        });
    }

    int sliderId() const { return app.screen->rainVolumeSlider->id(); }

    // The slider's value in the snapshot a page opened now would start from.
    std::optional<double> newPageSlider() const
    {
        auto const snapshot = json::parse(hub->snapshot());
        for (auto const& view : snapshot["views"])
            if (view["id"] == sliderId())
                return view["props"]["value"].get<double>();
        return std::nullopt;
    }

    // Sets the media controls' volume and lets the app finish its turn.
    void setVolume(double fraction)
    {
        ASSERT_TRUE(setPlayerProperty(app.io, *proxy, "Volume", sdbus::Variant(fraction)));
        hub->commit();
    }

    PrivateBus bus;
    MainScreen app { [](platform::SettingsStore& store) {
        store.setBool(true, keys::firstRun);
        store.setBool(true, keys::secondRun);
    } };
    platform::MainLoopDriver driver { app.io, app.runtime->loop() };
    std::unique_ptr<MprisService> service;
    std::unique_ptr<platform::SessionBus> client;
    std::unique_ptr<sdbus::IProxy> proxy;
    std::unique_ptr<ui::UiHub> hub;
    platform::Subscription openPage;
    std::optional<double> openPageSlider;
};

TEST_F(MediaControlsScreenTest, EveryVolumeFromTheMediaControlsReachesTheSliderOfOpenAndNewPages)
{
    struct Case {
        double sent;
        double slider;
    };
    auto& s = *app.screen;
    ASSERT_EQ(s.rainVolumeSlider->value(), 90); // the first-run volume
    // The ends of the range, plain values between and out-of-range values clamped to the ends,
    // each after a different one, first with the volume panel closed and then with it open.
    for (bool const panelOpen : { false, true }) {
        if (panelOpen)
            s.toggleVolumeMenu();
        for (auto const& c : { Case { 0.5, 50 }, Case { 1.0, 100 }, Case { 0.0, 0 }, Case { 0.25, 25 },
                 Case { 1.7, 100 }, Case { -0.2, 0 }, Case { 0.9, 90 }, Case { 0.0, 0 } }) {
            setVolume(c.sent);
            EXPECT_FLOAT_EQ(settings::read(app.store(), keys::rainVolume), static_cast<float>(c.slider)) << c.sent;
            EXPECT_EQ(s.rainVolumeSlider->value(), c.slider) << c.sent << (panelOpen ? ", panel open" : "");
            EXPECT_EQ(openPageSlider, c.slider) << c.sent << (panelOpen ? ", panel open" : "");
            EXPECT_EQ(newPageSlider(), c.slider) << c.sent << (panelOpen ? ", panel open" : "");
        }
    }
    // Closed and opened again on the volume of 0 the controls set: the slider stays at 0.
    s.toggleVolumeMenu();
    s.toggleVolumeMenu();
    EXPECT_EQ(s.rainVolumeSlider->value(), 0);
}

}
}
