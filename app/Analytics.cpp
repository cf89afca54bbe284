#include "app/Analytics.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/AnalyticsCrashReporter.h"
#include "app/AnalyticsUploader.h"
#include "platform/log/Log.h"

namespace nimbrel {

namespace fs = std::filesystem;

Analytics::Analytics(fs::path reportDirectory, std::string version)
    : m_reportDirectory(std::move(reportDirectory))
    , m_version(std::move(version))
{
}

Analytics::~Analytics() = default;

void Analytics::start(AnalyticsConfiguration configuration)
{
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

    if (has(AnalyticsFeature::CrashReporting) && !m_reportDirectory.empty()
        && AnalyticsCrashReporter::install(m_reportDirectory, m_version))
        sendPendingCrashReports();
}

void Analytics::viewAppeared(std::string const& screenName)
{
    if (!m_started || !m_trackViews)
        return;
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
    for (auto const& entry : fs::directory_iterator(m_reportDirectory, error)) {
        auto const path = entry.path();
        if (!entry.is_regular_file() || !path.filename().string().starts_with("crash-"))
            continue;
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json body { { "report", text.str() }, { "file", path.filename().string() },
            { "version", m_version } };
        // Moved aside once the server took it, so it is sent once.
        m_uploader->post(
            "crashes", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), [path](bool accepted) {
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
