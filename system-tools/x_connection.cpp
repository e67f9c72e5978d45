/*
 * Opens the X connection and supplies the waiting and timing helpers built on it. server_time
 * needs a window that reports property changes, as make_property_window creates.
 */
#include "x_connection.hpp"

#include <poll.h>

#include <atomic>
#include <cstdlib>

namespace vantorelle::tools {
namespace {

std::atomic<int> error_count{0};

// Replaces Xlib's default handler, which would end the process, for instance when a requestor's
// window has vanished.
int count_error(Display*, XErrorEvent*) {
  ++error_count;
  return 0;
}

constexpr const char* TIME_PROPERTY = "VANTORELLE_TIME";

}  // namespace

Result<DisplayPtr> open_display() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name)
    return make_error("no X display: set DISPLAY");
  DisplayPtr display(XOpenDisplay(name));
  if (!display)
    return make_error(std::string("cannot open the X display ") + name);
  XSetErrorHandler(count_error);
  return display;
}

int x_errors() {
  return error_count;
}

Atom atom(Display* display, const char* name) {
  return XInternAtom(display, name, False);
}

Window make_property_window(Display* display) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  return window;
}

Time server_time(Display* display, Window window) {
  const Atom property = atom(display, TIME_PROPERTY);
  // Appending nothing leaves the property's content alone but still raises a PropertyNotify, which
  // carries the server's time.
  XChangeProperty(display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  for (;;) {
    XWindowEvent(display, window, PropertyChangeMask, &event);
    if (event.xproperty.atom == property)
      return event.xproperty.time;
  }
}

bool wait_for_event(Display* display, XEvent& event,
                    const std::function<bool(const XEvent&)>& wanted,
                    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Xlib may already have read events off the socket, where poll would not see them, so the
    // queue is emptied first. Unwanted events are dropped.
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (wanted(event))
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    // The time left was rounded down, so one millisecond is added: 12.7 ms become 13, not 12.
    poll(&connection, 1, static_cast<int>(left.count()) + 1);
  }
}

}  // namespace vantorelle::tools
