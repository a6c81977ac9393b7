#include "platform/terminal_resizes.h"

namespace platform {

// A console window's size changes come as input records to whoever reads the
// console; the bar asks the width at each redraw instead.
struct TTerminalResizes::TImpl {};

TTerminalResizes::TTerminalResizes(std::function<void()> /*changed*/) {}

TTerminalResizes::~TTerminalResizes() = default;

} // namespace platform
