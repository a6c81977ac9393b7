#pragma once
// The terminal's size changed: what is drawn to fit its width (the command
// line's progress bar) is drawn again. Linux: SIGWINCH. Windows: nothing
// comes; the width is asked at each redraw (platform::TerminalColumns).

#include <functional>
#include <memory>

namespace platform {

class TTerminalResizes {
public:
    // changed runs on the application object's thread, from its event loop
    // (the update run's wait serves it), after each change. Needs the
    // application object; one object at a time.
    explicit TTerminalResizes(std::function<void()> changed);
    // Gives the signal back to what it was before.
    ~TTerminalResizes();
    TTerminalResizes(const TTerminalResizes&) = delete;
    TTerminalResizes& operator=(const TTerminalResizes&) = delete;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
