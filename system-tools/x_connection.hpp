#pragma once

// The X connection the tools share: opening it with a clear error, atoms, the server's time,
// and waiting for an event with a deadline.

#include "x11.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/result.hpp"

namespace vantorelle::tools {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

/// Connects to the display named by DISPLAY. Fails with "no X display: set DISPLAY" when it is
/// unset or empty, and names the display when it cannot be reached. X protocol errors are
/// counted by `x_errors` instead of ending the process.
Result<DisplayPtr> open_display();

/// The number of X protocol errors reported so far on any connection.
int x_errors();

Atom atom(Display* display, const char* name);

/// An unmapped window of our own that receives property changes, for selections.
Window make_property_window(Display* display);

/// The server's current time, read from a property change on `window` (one of
/// `make_property_window`): selections want a real timestamp, not CurrentTime.
Time server_time(Display* display, Window window);

/// Waits for the next event that `wanted` accepts (others are dropped); false once `limit` has
/// passed.
bool wait_for_event(Display* display, XEvent& event,
                    const std::function<bool(const XEvent&)>& wanted,
                    std::chrono::milliseconds limit);

}  // namespace vantorelle::tools
