#include "app/AppDelegate.h"

#include <chrono>

#include "app/Analytics.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsKeys.h"

namespace nimbrel {

using platform::AudioPlayer;

namespace {

double systemWallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}

AppDelegate::AppDelegate(Environment environment)
    : m_loop(environment.loop)
    , m_store(environment.store)
    , m_random(environment.random)
    , m_makePlayer(std::move(environment.makePlayer))
    , m_resourcePath(std::move(environment.resourcePath))
    , m_session(environment.session)
    , m_analytics(environment.analytics)
    , m_wallClock(environment.wallClock ? std::move(environment.wallClock) : WallClock(systemWallClock))
{
}

AppDelegate::~AppDelegate()
{
    // The run loop may outlive us: nothing it holds may call back into a destroyed engine.
    for (auto* timer :
        { &m_thunderTimer, &m_stopAudioTimer, &m_customStormTimer, &m_randomStormPart, &m_randomStormRecede })
        if (*timer)
            (*timer)->invalidate();
    cancelFollowUpSteps();
    m_fades.cancelAll();
}

std::vector<AppDelegate::BankSlot> const& AppDelegate::soundBank()
{
    static std::vector<BankSlot> const bank {
        { "summer.m4a", &AppDelegate::m_rainPlayer1, true },
        { "spring.m4a", &AppDelegate::m_rainPlayer2, true },
        { "heavy.m4a", &AppDelegate::m_rainPlayer3, true },
        { "forrest_master.m4a", &AppDelegate::m_rainPlayer4, true },
        { "super_1.m4a", &AppDelegate::m_rainPlayer5, true },
        { "rolling.m4a", &AppDelegate::m_rainPlayer6, true },
        { "thunder.m4a", &AppDelegate::m_thunderPlayer, false },
        { "birds.m4a", &AppDelegate::m_elementPlayer1, true },
        { "custom1.m4a", &AppDelegate::m_elementPlayer2, true },
        { "elements_3.m4a", &AppDelegate::m_elementPlayer3, true },
        { "pad5.m4a", &AppDelegate::m_sleepPlayer, true },
        { "pad4.m4a", &AppDelegate::m_relaxPlayer, true },
        { "pad1.m4a", &AppDelegate::m_studyPlayer, true },
    };
    return bank;
}

std::filesystem::path AppDelegate::recordingPath(std::string_view fileName) const
{
    return m_resourcePath / fileName;
}

bool AppDelegate::application(LaunchOptions const& /*launchOptions*/)
{
    setupAudioSession();

    // Registered after the first-run write of "rainVolume", which therefore reaches no one.
    m_rainVolumeObservation = m_store.observe(std::string(settings::keys::rainVolume),
        [this](std::string_view key) { observeValueForKeyPath(key, &m_store); });

    if (m_analytics) {
        AnalyticsConfiguration configuration;
        configuration.appKey = m_store.stringForKey(settings::keys::analyticsAppKey);
        configuration.serverAddress = m_store.stringForKey(settings::keys::analyticsServerAddress);
        configuration.features = { AnalyticsFeature::CrashReporting, AnalyticsFeature::AutomaticViewTracking };
        m_analytics->start(std::move(configuration));
    }

    // A sleep timer armed before a restart counts down the time it has left.
    restoreSleepTimer();
    return true;
}

void AppDelegate::setupAudioSession()
{
    if (m_session) {
        // Results are not examined: the launch goes on whatever the session says.
        m_session->setActive(false);
        m_session->setCategory(platform::AudioSessionCategory::Playback);
        m_session->setCategory(
            platform::AudioSessionCategory::Playback, platform::AudioSessionCategoryOptionMixWithOthers);
        m_session->setActive(true);
        m_interruptionObservation = m_session->addInterruptionObserver([this](int type) {
            onAudioSessionEvent(Notification { std::string(interruptionNotificationName), type });
        });
    }

    for (auto const& slot : soundBank())
        this->*slot.field = m_makePlayer(recordingPath(slot.fileName));
    for (auto const& slot : soundBank())
        if (slot.loops)
            (this->*slot.field).setNumberOfLoops(-1);

    if (static_cast<float>(m_store.floatForKey(settings::keys::rainVolume)) == 0.0f) {
        m_store.setFloat(90.0, settings::keys::rainVolume);
        m_store.synchronize();
    }
}

void AppDelegate::onAudioSessionEvent(Notification const& notification)
{
    if (notification.name != interruptionNotificationName)
        return;
    platform::log("Interruption notification received!");
    if (notification.interruptionType == 1)
        platform::log("Interruption began!");
    else
        platform::log("Interruption ended!");
}

}
