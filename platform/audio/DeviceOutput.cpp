#include "platform/audio/DeviceOutput.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/NullOutput.h"
#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel::platform {

Result<std::unique_ptr<DeviceOutput>> DeviceOutput::open(
    RunLoop& loop, AudioSession& session, std::unique_ptr<AudioDeviceBackend> backend, Render render)
{
    if (auto status = backend->open(render); !status)
        return Result<std::unique_ptr<DeviceOutput>>::failure(status.error());
    std::unique_ptr<DeviceOutput> output(new DeviceOutput(session, std::move(backend), std::move(render)));
    // The bare pointer outlives the return because moving the unique_ptr leaves the object where
    // it is.
    DeviceOutput* self = output.get();
    output->m_watch = loop.scheduleTimer(
        watchInterval, true, [self](Timer&) { self->check(); }, RunLoopMode::Common);
    return output;
}

DeviceOutput::DeviceOutput(AudioSession& session, std::unique_ptr<AudioDeviceBackend> backend, Render render)
    : m_session(session)
    , m_backend(std::move(backend))
    , m_render(std::move(render))
{
}

DeviceOutput::~DeviceOutput()
{
    // The timer's callback holds a bare pointer to this object, so it is stopped before anything
    // is torn down.
    if (m_watch)
        m_watch->invalidate();
    m_standIn.reset();
    m_backend->close();
}

std::string DeviceOutput::description() const
{
    return m_lost ? "audio device lost, waiting for it to come back" : m_backend->name();
}

void DeviceOutput::check()
{
    if (!m_lost) {
        if (!m_backend->isLost())
            return;
        m_backend->close();
        m_lost = true;
        m_standIn = std::make_unique<NullOutput>(m_render);
        log("The audio device was lost; playing silently until it comes back");
        m_session.postInterruption(AudioSessionInterruptionTypeBegan);
        return;
    }
    if (!m_backend->mayOpen())
        return;
    // Only one thread may render at a time: the stand-in stops before the device starts.
    m_standIn.reset();
    if (auto status = m_backend->open(m_render); !status) {
        // m_lost stays true, so the next tick retries without posting a second interruption.
        m_standIn = std::make_unique<NullOutput>(m_render);
        return;
    }
    m_lost = false;
    log("The audio device is back");
    m_session.postInterruption(AudioSessionInterruptionTypeEnded);
}

}
