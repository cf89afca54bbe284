#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class AnalyticsUploader;

enum class AnalyticsFeature {
    CrashReporting,
    AutomaticViewTracking,
};

// What the app hands the analytics client at launch. The key and the server address come from
// the settings and have no built-in values: with either empty nothing leaves the machine.
struct AnalyticsConfiguration {
    std::string appKey;
    std::string serverAddress;
    std::vector<AnalyticsFeature> features;
};

// The usage-analytics and crash-report client, started once at launch.
//
// Crash reporting: a fatal signal writes a report (signal, time, version, stack trace) into the
// report directory (under the data directory) before the process dies; reports left by earlier
// runs are sent at the next start when a server is configured, and moved to sent/ once it took
// them. View tracking: the toolkit reports each screen that appears (viewAppeared, by its class
// name); with the feature on, each appearance is recorded and, with a server, sent.
//
// Sending happens on a worker thread; a failure is logged and never fatal. The server address
// must be https (plain http only to a loopback address); the key is sent in a header and never
// logged. Main thread only, except the crash handler.
class Analytics {
public:
    Analytics(std::filesystem::path reportDirectory, std::string version);
    ~Analytics();
    Analytics(Analytics const&) = delete;
    Analytics& operator=(Analytics const&) = delete;

    void start(AnalyticsConfiguration configuration);
    bool isStarted() const { return m_started; }
    bool isSending() const { return static_cast<bool>(m_uploader); }

    // A screen appeared (the app runtime tells it every appearance the toolkit reports).
    void viewAppeared(std::string const& screenName);
    std::vector<std::string> const& recordedViews() const { return m_views; }

    std::filesystem::path const& reportDirectory() const { return m_reportDirectory; }
    // Blocks until every queued send has been tried (tests, orderly exit).
    void flush();

private:
    void sendPendingCrashReports();

    std::filesystem::path m_reportDirectory;
    std::string m_version;
    AnalyticsConfiguration m_configuration;
    bool m_started { false };
    bool m_trackViews { false };
    std::vector<std::string> m_views;
    std::unique_ptr<AnalyticsUploader> m_uploader;
};

}
