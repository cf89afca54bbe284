/*
 * Finds this process's playback stream on the sound server and posts a change to the run loop when
 * the stream moves, its output goes away or the output's port becomes unavailable. start()
 * prepares the mainloop, context and state callback before the libpulse thread runs; once
 * connected, onState subscribes to events and asks for the existing streams. An event carries just
 * an index, so onEvent asks for the details, and the replies are compared with the stream, output
 * and port state remembered from before.
 */
#include "platform/audio/SoundServerWatch.h"

#include <cstdint>
#include <pulse/pulseaudio.h>
#include <string>
#include <unistd.h>

#include "platform/log/Log.h"
#include "platform/runloop/RunLoop.h"

namespace nimbrel::platform {

// Everything but the observer is touched on libpulse's thread only (its callbacks), or before it
// starts and after it stops.
struct SoundServerWatch::Impl {
    RunLoop& loop;
    // Shared with what is posted: posted work that arrives after the watch is gone finds it empty.
    std::shared_ptr<Observer> observer;
    std::string const ourProcess { std::to_string(::getpid()) };

    pa_threaded_mainloop* mainloop { nullptr };
    pa_context* context { nullptr };
    std::uint32_t ourStream { PA_INVALID_INDEX };
    std::uint32_t ourOutput { PA_INVALID_INDEX };
    bool portWasUnavailable { false };

    Impl(RunLoop& runLoop, Observer watcher)
        : loop(runLoop)
        , observer(std::make_shared<Observer>(std::move(watcher)))
    {
    }

    // Also cleans up after a start() that gave up halfway, hence the null checks. Must not run on
    // libpulse's thread, which the stop waits for; the context goes before the mainloop whose API
    // it uses.
    ~Impl()
    {
        if (mainloop)
            pa_threaded_mainloop_stop(mainloop); // no callback runs after this
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (mainloop)
            pa_threaded_mainloop_free(mainloop);
    }

    void tell(OutputChange change)
    {
        loop.post([weak = std::weak_ptr<Observer>(observer), change] {
            if (auto const watcher = weak.lock(); watcher && *watcher)
                (*watcher)(change);
        });
    }

    // Unreferencing does not cancel the request: its callback still comes. The operation is null
    // when the request could not be made.
    static void run(pa_operation* operation)
    {
        if (operation)
            pa_operation_unref(operation);
    }

    void askStream(std::uint32_t index) { run(pa_context_get_sink_input_info(context, index, &Impl::onStream, this)); }
    void askOutput(std::uint32_t index)
    {
        run(pa_context_get_sink_info_by_index(context, index, &Impl::onOutput, this));
    }

    static void onState(pa_context* context, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            pa_context_set_subscribe_callback(context, &Impl::onEvent, impl);
            run(pa_context_subscribe(context,
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SINK),
                nullptr, nullptr));
            // Asked after subscribing: a stream opened earlier is in this list, and one opened
            // later comes as an event, so neither is missed.
            run(pa_context_get_sink_input_info_list(context, &Impl::onStream, impl));
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            logDebug("Sound server events: none (no connection to a sound server)");
            break;
        default:
            break;
        }
    }

    // While our stream is unknown, each new or changed stream is looked up and onStream picks ours
    // by process id; once it is known, say 7, events for stream 9 are ignored.
    static void onEvent(pa_context*, pa_subscription_event_type_t event, std::uint32_t index, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        auto const facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        auto const type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
            if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
                // Our stream closed (the output reopens it as a new one, learnt when it appears).
                if (index == impl->ourStream)
                    impl->ourStream = PA_INVALID_INDEX;
            } else if (impl->ourStream == PA_INVALID_INDEX || index == impl->ourStream) {
                impl->askStream(index);
            }
            return;
        }
        if (facility != PA_SUBSCRIPTION_EVENT_SINK || index != impl->ourOutput)
            return;
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
            // Cleared so that onStream, when it next finds the stream on another output, sees no
            // previous one and does not tell the same loss again as a move.
            impl->ourOutput = PA_INVALID_INDEX;
            impl->tell(OutputChange::OutputRemoved);
        } else if (type == PA_SUBSCRIPTION_EVENT_CHANGE) {
            impl->askOutput(index);
        }
    }

    // libpulse calls this once for each stream in the answer, then with `last` non-zero and no
    // info at the end or on an error.
    static void onStream(pa_context*, pa_sink_input_info const* info, int last, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        if (last || !info)
            return;
        char const* process = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (!process || impl->ourProcess != process)
            return;
        if (impl->ourStream == PA_INVALID_INDEX || impl->ourStream != info->index) {
            // Our stream, (re)opened: where it plays now is where it belongs.
            impl->ourStream = info->index;
            impl->ourOutput = info->sink;
            // Starting from false, a port that is unavailable already is told at the first answer.
            impl->portWasUnavailable = false;
            impl->askOutput(info->sink);
            logDebug("Sound server: our stream " + std::to_string(info->index) + " plays on output "
                + std::to_string(info->sink) + "; watching it");
            return;
        }
        if (info->sink == impl->ourOutput)
            return;
        std::uint32_t const previous = impl->ourOutput;
        impl->ourOutput = info->sink;
        impl->portWasUnavailable = false;
        impl->askOutput(info->sink);
        // A stream moved because its output went away was told as the removal already.
        if (previous == PA_INVALID_INDEX)
            return;
        // From output 3 to 5 with 3 still present, this is all that is told; with 3 gone,
        // OutputRemoved follows. The query below is needed because ourOutput is 5 by now, so
        // onEvent would ignore the removal of 3.
        impl->tell(OutputChange::Moved);
        // The server moves streams off an output that is going away before it says the output is
        // gone: asked after the move, the old output answers only if it is still there.
        run(pa_context_get_sink_info_by_index(impl->context, previous, &Impl::onPreviousOutput, impl));
    }

    static void onPreviousOutput(pa_context*, pa_sink_info const*, int last, void* self)
    {
        if (last < 0)
            static_cast<Impl*>(self)->tell(OutputChange::OutputRemoved);
    }

    // Tells on the change from available to unavailable: answers of no, no, yes, no for the port's
    // availability give two notices. A late answer about an output we have left fails the index
    // check.
    static void onOutput(pa_context*, pa_sink_info const* info, int last, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        if (last || !info || info->index != impl->ourOutput)
            return;
        bool const unavailable = info->active_port && info->active_port->available == PA_PORT_AVAILABLE_NO;
        if (unavailable && !impl->portWasUnavailable)
            impl->tell(OutputChange::PortUnavailable);
        impl->portWasUnavailable = unavailable;
    }
};

SoundServerWatch::SoundServerWatch(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

SoundServerWatch::~SoundServerWatch() = default;

std::unique_ptr<SoundServerWatch> SoundServerWatch::start(RunLoop& loop, Observer observer)
{
    auto impl = std::make_unique<Impl>(loop, std::move(observer));
    impl->mainloop = pa_threaded_mainloop_new();
    if (!impl->mainloop)
        return nullptr;
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Nimbrel (output watch)");
    impl->context = pa_context_new_with_proplist(
        pa_threaded_mainloop_get_api(impl->mainloop), "Nimbrel output watch", properties);
    pa_proplist_free(properties);
    if (!impl->context)
        return nullptr;
    // The raw pointer stays good when `impl` is moved into the watch, since the object itself does
    // not move.
    pa_context_set_state_callback(impl->context, &Impl::onState, impl.get());
    // The thread is not running yet, so no mainloop lock is needed. Success means the attempt has
    // begun; its outcome reaches onState.
    if (pa_context_connect(impl->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        logDebug(std::string("Sound server events: none (") + pa_strerror(pa_context_errno(impl->context)) + ")");
        return nullptr;
    }
    if (pa_threaded_mainloop_start(impl->mainloop) < 0)
        return nullptr;
    return std::unique_ptr<SoundServerWatch>(new SoundServerWatch(std::move(impl)));
}

}
