#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include "platform/Result.h"
#include <string>
#include <thread>

namespace nimbrel {

// Sends analytics records to the configured server on a worker thread: one HTTP POST of a JSON
// body per record, to <server>/<path>, with the application key in the "X-App-Key" header.
// TLS peers are verified (curl's defaults). A failed send is logged once, never retried within
// the run and never fatal; crash reports stay on disk for the next start.
class AnalyticsUploader {
public:
    // Called on the worker thread after a send, with whether the server accepted it (2xx).
    using Done = std::function<void(bool accepted)>;

    // Null when the address is not usable: it must be https://..., or http:// to a loopback
    // host. The reason is logged (never the key).
    static std::unique_ptr<AnalyticsUploader> make(std::string serverAddress, std::string appKey);
    ~AnalyticsUploader();
    AnalyticsUploader(AnalyticsUploader const&) = delete;
    AnalyticsUploader& operator=(AnalyticsUploader const&) = delete;

    void post(std::string path, std::string jsonBody, Done done = {});
    // Blocks until the queue is empty and the worker idle.
    void flush();

private:
    AnalyticsUploader(std::string serverAddress, std::string appKey);
    void run();
    bool send(std::string const& path, std::string const& body);

    struct Job {
        std::string path;
        std::string body;
        Done done;
    };
    std::string m_server;
    std::string m_appKey;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_busy { false };
    bool m_stopping { false };
    bool m_loggedFailure { false };
    std::thread m_worker;
};

// Whether an analytics server address is acceptable (https, or http to a loopback host);
// a failure giving the reason when not.
platform::Status checkAnalyticsServerAddress(std::string const& address);

}
