/*
 * Connects the settings store, storm engine, audio session and analytics client at launch, and
 * later passes setting changes on. application() sets up the session and sound bank first, then
 * the rain-volume observer, then analytics, and restores the sleep timer last. The session and the
 * analytics client may be null, in which case their steps are skipped.
 */
#include "app/AppDelegate.h"

#include "app/Analytics.h"
#include "platform/log/Log.h"
#include "settings/EngineSettings.h"

namespace nimbrel {

AppDelegate::AppDelegate(Environment environment)
    : m_store(environment.store)
    , m_random(environment.random)
    , m_session(environment.session)
    , m_analytics(environment.analytics)
    , m_engine(StormEngine::Environment {
          .loop = environment.loop,
          .store = environment.store,
          .random = environment.random,
          .makePlayer = std::move(environment.makePlayer),
          .resourcePath = std::move(environment.resourcePath),
          .wallClock = std::move(environment.wallClock),
          .masterVolume = std::move(environment.masterVolume),
      })
{
}

bool AppDelegate::application()
{
    setupAudioSession();

    // Registered after the first-run write of "rainVolume", which therefore reaches no one.
    m_engine.rainVolume().observe();

    if (m_analytics) {
        AnalyticsConfiguration configuration;
        // Empty settings are passed on as they are; start() then makes no uploader but can still
        // install the crash handler.
        configuration.appKey = settings::read(m_store, settings::keys::analyticsAppKey);
        configuration.serverAddress = settings::read(m_store, settings::keys::analyticsServerAddress);
        configuration.features = { AnalyticsFeature::CrashReporting, AnalyticsFeature::AutomaticViewTracking };
        m_analytics->start(std::move(configuration));
    }

    // A sleep timer armed before a restart counts down the time it has left.
    m_engine.sleepTimer().restore();
    return true;
}

void AppDelegate::setSleepFadeMinutes(double minutes)
{
    // sleepFadeChanged() is given no value, so the new one must be in the store before the call.
    settings::write(m_store, settings::keys::sleepFadeMinutes, minutes);
    m_store.synchronize();
    m_engine.sleepFadeChanged();
}

void AppDelegate::setSleepThenSuspend(bool suspend)
{
    // Stored only: unlike the fade, this choice is not announced to the engine.
    settings::write(m_store, settings::keys::sleepThenSuspend, suspend);
    m_store.synchronize();
}

void AppDelegate::setupAudioSession()
{
    if (m_session) {
        // Results are not examined: the launch goes on whatever the session says.
        m_session->setActive(false);
        m_session->setActive(true);
        // The observer captures this, so the subscription is kept in a member. It is declared last
        // and therefore destroyed before the engine.
        m_interruptionObservation = m_session->addInterruptionObserver([this](int type) {
            onAudioSessionEvent(Notification { std::string(interruptionNotificationName), type });
        });
    }
    // Outside the session test, so the sounds load without an audio session too.
    m_engine.loadSoundBank();
}

void AppDelegate::onAudioSessionEvent(Notification const& notification)
{
    if (notification.name != interruptionNotificationName)
        return;
    platform::log("Interruption notification received!");
    // A missing type compares unequal to 1 and is logged as an end, like 0. Playback is not
    // touched here.
    if (notification.interruptionType == 1)
        platform::log("Interruption began!");
    else
        platform::log("Interruption ended!");
}

}
