/*
 * Turns the launch configuration into an optional uploader and an optional crash handler, then
 * feeds recorded screens and leftover crash files to that uploader. Until start() has run,
 * viewAppeared() does nothing. Views are kept in memory and, with an uploader, also posted to
 * "views". Crash files are queued for "crashes" during start(), and each is moved aside by a
 * callback that runs later on the uploader's worker thread.
 */
#include "app/Analytics.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "app/AnalyticsCrashReporter.h"
#include "app/AnalyticsUploader.h"
#include "platform/log/Log.h"
#include "platform/store/BoundedFile.h"

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

// A report the crash handler writes is a few kilobytes (a header and 64 stack frames).
constexpr std::size_t largestCrashReport = 1024 * 1024;

}

Analytics::Analytics(fs::path reportDirectory, std::string version)
    : m_reportDirectory(std::move(reportDirectory))
    , m_version(std::move(version))
{
}

// Defined here because the header only forward-declares AnalyticsUploader, and unique_ptr needs
// the complete type to delete it.
Analytics::~Analytics() = default;

void Analytics::start(AnalyticsConfiguration configuration)
{
    // A second call is ignored, so the configuration, uploader and handlers stay those of the
    // first.
    if (m_started)
        return;
    m_started = true;
    m_configuration = std::move(configuration);
    auto const has = [&](AnalyticsFeature feature) {
        return std::find(m_configuration.features.begin(), m_configuration.features.end(), feature)
            != m_configuration.features.end();
    };
    m_trackViews = has(AnalyticsFeature::AutomaticViewTracking);

    // Nothing leaves the machine unless both the key and the address are configured.
    if (!m_configuration.appKey.empty() && !m_configuration.serverAddress.empty())
        m_uploader = AnalyticsUploader::make(m_configuration.serverAddress, m_configuration.appKey);

    // The uploader has to exist by now, as sendPendingCrashReports() returns at once without one.
    // install() also creates the directory which that method then lists.
    if (has(AnalyticsFeature::CrashReporting) && !m_reportDirectory.empty()
        && AnalyticsCrashReporter::install(m_reportDirectory, m_version))
        sendPendingCrashReports();
}

void Analytics::viewAppeared(std::string const& screenName)
{
    if (!m_started || !m_trackViews)
        return;
    // Recorded with or without an uploader; a screen shown twice gives two entries.
    m_views.push_back(screenName);
    if (m_uploader) {
        using namespace std::chrono;
        auto const time = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        nlohmann::json body { { "view", screenName }, { "time", time }, { "version", m_version } };
        m_uploader->post("views", body.dump());
    }
}

void Analytics::sendPendingCrashReports()
{
    if (!m_uploader)
        return;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty loop instead of an
    // exception.
    for (auto const& entry : fs::directory_iterator(m_reportDirectory, error)) {
        auto const path = entry.path();
        // The regular-file test also passes over the sent and too-large subdirectories.
        if (!entry.is_regular_file() || !path.filename().string().starts_with("crash-"))
            continue;
        auto const report = platform::readBoundedFile(path, largestCrashReport);
        if (report.outcome == platform::BoundedFile::Outcome::TooLarge) {
            // Not written by the handler (its reports are a few kilobytes): kept for a look by
            // hand, out of the way of the next start.
            std::error_code moveError;
            fs::create_directories(m_reportDirectory / "too-large", moveError);
            fs::rename(path, m_reportDirectory / "too-large" / path.filename(), moveError);
            platform::log("Crash report " + platform::escapedForLog(path.string()) + " " + report.problem
                + (moveError ? "; skipped" : "; not sent, moved to too-large/"));
            continue;
        }
        // A file that could not be read stays where it is, so the next start tries it again.
        if (report.outcome != platform::BoundedFile::Outcome::Read)
            continue;
        // A report may hold bytes that are not UTF-8. The replace handler given to dump() below
        // substitutes them, where the default handler would throw.
        nlohmann::json body { { "report", report.text }, { "file", path.filename().string() },
            { "version", m_version } };
        // Moved aside once the server took it, so it is sent once.
        m_uploader->post(
            "crashes", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), [path](bool accepted) {
                // A refused report keeps its place and name, which is what makes the next start
                // pick it up. The callback holds its own copy of the path because it can run after
                // this loop has ended.
                if (!accepted)
                    return;
                std::error_code moveError;
                fs::create_directories(path.parent_path() / "sent", moveError);
                fs::rename(path, path.parent_path() / "sent" / path.filename(), moveError);
            });
    }
}

void Analytics::flush()
{
    if (m_uploader)
        m_uploader->flush();
}

}
