#pragma once
// Synchronous calls from any thread onto the GUI thread, and the GUI thread's
// wait that serves them.
//
// The GUI thread serves a call whenever it processes posted events, in any
// event loop (also a modal dialog's), so a caller never waits for a GUI thread
// that is merely busy in another loop.

#include <chrono>
#include <functional>

namespace update::gui_handover {

using TServeFn = void (*)(void* context);

// The right to hand a call over, held by one thread at a time from before it
// prepares its call until the call has been served: what it leaves for the GUI
// thread (a text to show, the object it calls on behalf of) stays as it is
// meanwhile. A GUI thread that waits for its turn serves the call of the
// holder, so it never waits for a thread that waits for it.
class TTurn {
public:
    TTurn();
    ~TTurn();
    TTurn(const TTurn&) = delete;
    TTurn& operator=(const TTurn&) = delete;
};

// Runs serve(context) on the GUI thread and returns once it has finished. On
// the GUI thread itself it runs at once. Returns false, running nothing, when
// there is no application object to serve the call.
bool Call(const TTurn& turn, TServeFn serve, void* context);

// Serves the call that waits, if any. For a GUI thread that has to wait for a
// caller without processing events (a worker that is being joined).
void ServePending();

// Makes the GUI thread's WaitServingEvents look at its condition now. Any thread.
void Wake();

// The GUI thread's wait: serves every event as soon as it arrives, as the idle
// application does, until ended() says the wait is over. ended() is asked at
// once, after every Wake() and at the latest every lookEvery; it runs on the
// GUI thread.
void WaitServingEvents(const std::function<bool()>& ended, std::chrono::milliseconds lookEvery);

} // namespace update::gui_handover
