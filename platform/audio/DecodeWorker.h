#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbrel::platform {

struct Voice;

// Keeps every voice's ring of decoded frames ahead of the mixer, so the audio thread never waits
// for FFmpeg. Threaded, it tops the rings up on its own thread every few milliseconds and when
// woken; unthreaded (the manual output), the caller fills just what the next block needs with
// fillNow, on its own thread, which keeps offline renders deterministic.
//
// The list of voices is guarded by a mutex that only the main thread and the worker take; the
// audio thread never touches it.
class DecodeWorker {
public:
    explicit DecodeWorker(bool threaded);
    ~DecodeWorker();
    DecodeWorker(DecodeWorker const&) = delete;
    DecodeWorker& operator=(DecodeWorker const&) = delete;

    void add(std::shared_ptr<Voice> voice);
    void remove(Voice* voice);
    void wake();

    // Unthreaded only: fills every voice that is not released so that at least `frames` frames
    // are ready.
    void fillNow(std::size_t frames);

private:
    void run();
    std::vector<std::shared_ptr<Voice>> snapshot();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<Voice>> m_voices;
    bool m_woken { false };
    bool m_stopping { false };
    std::thread m_thread;
};

}
