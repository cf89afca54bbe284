#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Log.h"

namespace nimbrel::support {

// Collects log lines instead of writing them to standard error, from its construction to its
// destruction (one at a time: the log has one sink). Lines may come from any thread (servers
// and audio workers log from theirs), so reads return a copy.
class LogCapture {
public:
    LogCapture() { platform::setLogSink(&LogCapture::capture, this); }
    ~LogCapture() { platform::setLogSink(nullptr, nullptr); }
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // How many lines are exactly `line`.
    int count(std::string_view line) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), line));
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    static void capture(std::string_view line, void* context)
    {
        auto* self = static_cast<LogCapture*>(context);
        std::lock_guard lock(self->m_mutex);
        self->m_lines.emplace_back(line);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

}
