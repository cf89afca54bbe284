/*
 * Takes JSON bodies from callers and posts them one at a time, in order, from a single worker
 * thread. make() checks the address before it constructs the object, and the constructor starts
 * the thread. post() queues a job under m_mutex and wakes run(), which sends it with the lock
 * released and then calls its callback. The worker and flush() wait on the same condition variable
 * for different conditions, so notifications go to all waiters.
 */
#include "app/AnalyticsUploader.h"

#include <curl/curl.h>
#include <memory>

#include "platform/log/Log.h"

namespace nimbrel {

platform::Status checkAnalyticsServerAddress(std::string const& address)
{
    // Cuts the host out of the address: first everything from the path, query or fragment on, then
    // any user part, then the port. "localhost@other:80/x" gives "other", so a user part cannot
    // pass for a loopback host.
    auto hostOf = [&](std::size_t schemeLength) {
        std::string rest = address.substr(schemeLength);
        std::string host = rest.substr(0, rest.find_first_of("/?#"));
        if (auto at = host.rfind('@'); at != std::string::npos)
            host = host.substr(at + 1);
        // An IPv6 host contains colons, so it is taken up to its bracket before the port cut.
        // Without a closing bracket, find() gives npos, adding 1 makes it 0, and the host is
        // empty.
        if (host.starts_with("["))
            return host.substr(0, host.find(']') + 1);
        return host.substr(0, host.find(':'));
    };
    // The scheme is matched in lower case only. An https address with an empty host falls through
    // to the last failure.
    if (address.starts_with("https://") && !hostOf(8).empty())
        return platform::Done {};
    if (address.starts_with("http://")) {
        std::string const host = hostOf(7);
        if (host == "127.0.0.1" || host == "localhost" || host == "[::1]")
            return platform::Done {};
        return platform::Status::failure(
            "the analytics server address must use https (plain http only to this machine)");
    }
    return platform::Status::failure("the analytics server address must be an https:// address");
}

std::unique_ptr<AnalyticsUploader> AnalyticsUploader::make(std::string serverAddress, std::string appKey)
{
    if (auto const checked = checkAnalyticsServerAddress(serverAddress); !checked) {
        platform::log("Analytics: nothing is sent: " + checked.error());
        return nullptr;
    }
    // send() puts its own slash before the path, so trailing ones would double it.
    while (serverAddress.ends_with('/'))
        serverAddress.pop_back();
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<AnalyticsUploader>(new AnalyticsUploader(std::move(serverAddress), std::move(appKey)));
}

AnalyticsUploader::AnalyticsUploader(std::string serverAddress, std::string appKey)
    : m_server(std::move(serverAddress))
    , m_appKey(std::move(appKey))
{
    // A function-local static, so curl is set up once per process, before the first worker starts.
    static bool const curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)curlReady;
    // Started last, since run() uses the other members at once.
    m_worker = std::thread([this] { run(); });
}

AnalyticsUploader::~AnalyticsUploader()
{
    {
        // A job the worker has already taken still runs to its end, callback included; join()
        // below waits for it.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear(); // what was not sent yet is dropped; crash reports stay on disk
    }
    m_changed.notify_all();
    m_worker.join();
}

void AnalyticsUploader::post(std::string path, std::string jsonBody, Done done)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(Job { std::move(path), std::move(jsonBody), std::move(done) });
    }
    m_changed.notify_all();
}

void AnalyticsUploader::flush()
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: the last job has left it while it is still being sent.
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void AnalyticsUploader::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Tested before the queue, so stopping wins over waiting jobs.
            if (m_stopping)
                return;
            // Moved out so that the lock can be released during the send and post() need not wait
            // for the network. m_busy is set under the same lock, so flush() cannot see an empty
            // queue and an idle worker in between.
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
        }
        bool const accepted = send(job.path, job.body);
        // Runs before m_busy is cleared, so when flush() returns the callbacks have finished too.
        if (job.done)
            job.done(accepted);
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_changed.notify_all();
    }
}

bool AnalyticsUploader::send(std::string const& path, std::string const& body)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return false;
    std::string const url = m_server + "/" + path;
    std::string const keyHeader = "X-App-Key: " + m_appKey;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, keyHeader.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // curl does not copy the body; it has to live until curl_easy_perform() returns.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    // Keeps curl from using signals for its timeouts, which is unsuitable outside the main thread.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // Bounded, so that an unreachable server delays the app's exit by seconds at most.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect counts as a failure, and the key header is not carried to another host.
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // Discard the response body.
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });

    CURLcode const result = curl_easy_perform(curl.get());
    // Stays 0 when no HTTP response arrived.
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    bool const accepted = result == CURLE_OK && status >= 200 && status < 300;
    // Only the worker thread touches this flag, so it needs no lock.
    if (!accepted && !m_loggedFailure) {
        m_loggedFailure = true;
        platform::log(std::string("Analytics: sending failed (")
            + (result != CURLE_OK ? curl_easy_strerror(result) : ("HTTP " + std::to_string(status)).c_str())
            + "); records are kept or dropped, the app goes on");
    }
    return accepted;
}

}
