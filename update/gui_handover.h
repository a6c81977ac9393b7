#pragma once
// Synchronous calls from any thread onto the GUI thread.
//
// The GUI thread serves a call whenever it processes posted events, in any
// event loop (also a modal dialog's), so a caller never waits for a GUI thread
// that is merely busy in another loop. A GUI thread that sleeps on an event
// between two passes of processing is woken through that event's Interrupt().

#include <chrono>
#include <functional>

namespace platform {
class TAutoEvent;
}

namespace gui_handover {

using TServeFn = void (*)(void* context);

// Runs serve(context) on the GUI thread and returns once it has finished. On
// the GUI thread itself it runs at once. Calls from several threads are served
// one after the other. Returns false, running nothing, when there is no
// application object to serve the call.
bool Call(TServeFn serve, void* context, platform::TAutoEvent* wake);

// Serves the call that waits, if any. For a GUI thread that has to wait for a
// caller without processing events (a worker that is being joined).
void ServePending();

// The GUI thread's wait for done: waits at most interval at a time and then
// processes all pending events, until done is signalled; a call that comes
// meanwhile ends the wait at once and is served first. Events are processed
// once more after the signal. Returns false without the signal once ended()
// says the signal can no longer come.
bool WaitProcessingEvents(platform::TAutoEvent& done, std::chrono::milliseconds interval,
                          const std::function<bool()>& ended);

} // namespace gui_handover
